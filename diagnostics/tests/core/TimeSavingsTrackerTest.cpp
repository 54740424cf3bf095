#include "diagnostics/TimeSavingsTracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/defaults/InMemoryUserDefaults.h"

namespace zorel {
namespace {

using namespace std::chrono;

// 2024-01-01 00:00:00 UTC.
const system_clock::time_point kNow = system_clock::time_point(seconds(1704067200));

class TimeSavingsTrackerTest : public ::testing::Test {
 protected:
  platform::InMemoryUserDefaults defaults;
  int writes = 0;
  void SetUp() override {
    defaults.addObserver([this](const std::string& key) {
      if (key == "TimeSavingsSummary") ++writes;
    });
  }
  TimeSavingsTracker make() { return TimeSavingsTracker(defaults, 50, [] { return kNow; }); }
};

TEST_F(TimeSavingsTrackerTest, FreshTrackerStartsAtZeroAndWritesNothing) {
  auto tracker = make();
  EXPECT_EQ(tracker.currentSummary().totalWords, 0);
  EXPECT_EQ(tracker.currentSummary().sessionCount, 0);
  EXPECT_EQ(tracker.currentSummary().lastUpdated, kNow);
  EXPECT_EQ(writes, 0);
}

TEST_F(TimeSavingsTrackerTest, HundredWordsInThirtySecondsSaveNinetySeconds) {
  auto tracker = make();
  int notified = 0;
  tracker.summary().subscribe([&](const TimeSavingsSummary&) { ++notified; });
  auto result = tracker.recordDictation(100, 30);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->totalWords, 100);
  EXPECT_DOUBLE_EQ(result->totalVoiceSeconds, 30);
  EXPECT_DOUBLE_EQ(result->totalManualSeconds, 120);
  EXPECT_EQ(result->sessionCount, 1);
  EXPECT_EQ(result->timeSavedSeconds(), 90);
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(writes, 1);

  // The stored blob reads back in a new tracker.
  auto reread = make();
  EXPECT_EQ(reread.currentSummary(), *result);
}

TEST_F(TimeSavingsTrackerTest, RecordingsWithoutWordsOrSpeechTimeAreIgnored) {
  auto tracker = make();
  const std::vector<std::pair<std::int64_t, double>> ignored = {
      {0, 10},
      {-3, 10},
      {5, 0},
      {5, -1},
      {5, std::numeric_limits<double>::quiet_NaN()},
      {5, std::numeric_limits<double>::infinity()},
  };
  for (const auto& [words, secs] : ignored) {
    EXPECT_FALSE(tracker.recordDictation(words, secs).has_value()) << words << " " << secs;
  }
  EXPECT_EQ(writes, 0);
  EXPECT_EQ(tracker.currentSummary().sessionCount, 0);
}

TEST_F(TimeSavingsTrackerTest, StoredJsonHasExactlyTheFiveKeysWithReferenceDateSeconds) {
  auto tracker = make();
  tracker.recordDictation(3, 1.5);
  const auto text = defaults.dataAsText("TimeSavingsSummary");
  ASSERT_TRUE(text.has_value());
  const auto j = nlohmann::json::parse(*text);
  ASSERT_EQ(j.size(), 5u);
  EXPECT_TRUE(j.at("totalWords").is_number_integer());
  EXPECT_TRUE(j.at("sessionCount").is_number_integer());
  EXPECT_DOUBLE_EQ(j.at("totalVoiceSeconds").get<double>(), 1.5);
  EXPECT_NEAR(j.at("totalManualSeconds").get<double>(), 3.6, 1e-9);
  // 2024-01-01 is 725760000 s after 2001-01-01.
  EXPECT_DOUBLE_EQ(j.at("lastUpdated").get<double>(), 725760000.0);
}

TEST_F(TimeSavingsTrackerTest, UnreadableBlobsStartFromZeroWithoutWriting) {
  const std::vector<std::string> blobs = {
      "not json",
      "[]",
      R"({"totalWords":1,"totalVoiceSeconds":1,"totalManualSeconds":1,"lastUpdated":0})",
      R"({"totalWords":"1","totalVoiceSeconds":1,"totalManualSeconds":1,"sessionCount":1,"lastUpdated":0})",
      R"({"totalWords":1.5,"totalVoiceSeconds":1,"totalManualSeconds":1,"sessionCount":1,"lastUpdated":0})",
  };
  for (const auto& blob : blobs) {
    platform::InMemoryUserDefaults d;
    d.setData("TimeSavingsSummary", blob);
    TimeSavingsTracker tracker(d, 50, [] { return kNow; });
    EXPECT_EQ(tracker.currentSummary().totalWords, 0) << blob;
    EXPECT_EQ(d.dataAsText("TimeSavingsSummary"), blob) << "left as it was";
  }
}

TEST_F(TimeSavingsTrackerTest, ExistingTotalsAccumulate) {
  defaults.setData("TimeSavingsSummary",
                   R"({"sessionCount":4,"totalWords":400,"totalVoiceSeconds":100.5,"totalManualSeconds":480,"lastUpdated":0})");
  writes = 0;
  auto tracker = make();
  EXPECT_EQ(tracker.currentSummary().lastUpdated, system_clock::time_point(seconds(978307200)));
  auto result = tracker.recordDictation(10, 2);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->totalWords, 410);
  EXPECT_EQ(result->sessionCount, 5);
  EXPECT_DOUBLE_EQ(result->totalManualSeconds, 492);
  EXPECT_EQ(result->lastUpdated, kNow);
}

TEST(TimeSavingsSummary, TimeSavedIsNeverNegativeAndSplitsIntoHoursAndMinutes) {
  TimeSavingsSummary slow;
  slow.totalVoiceSeconds = 200;
  slow.totalManualSeconds = 100;
  EXPECT_EQ(slow.timeSavedSeconds(), 0);

  TimeSavingsSummary s;
  s.totalManualSeconds = 3725;
  EXPECT_EQ(s.timeSavedHours(), 1);
  EXPECT_EQ(s.timeSavedRemainderMinutes(), 2);
}

TEST(TimeSavingsTrackerArgs, RejectsNonPositiveTypingSpeed) {
  platform::InMemoryUserDefaults d;
  EXPECT_THROW(TimeSavingsTracker(d, 0), std::invalid_argument);
  EXPECT_THROW(TimeSavingsTracker(d, -5), std::invalid_argument);
  EXPECT_THROW(TimeSavingsTracker(d, std::numeric_limits<double>::infinity()), std::invalid_argument);
}

}  // namespace
}  // namespace zorel

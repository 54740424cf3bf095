#include "diagnostics/DebugLogger.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "diagnostics/RecordingErrorReportSink.h"

namespace zorel {
namespace {

using Level = DebugLogger::LogLevel;

class DebugLoggerTest : public ::testing::Test {
 protected:
  std::shared_ptr<RecordingErrorReportSink> sink = std::make_shared<RecordingErrorReportSink>();
  ScopedErrorReportSink scope{sink};
};

TEST(DebugLoggerLevel, RawValuesRoundTripAndUnknownTextsYieldNoLevel) {
  const std::vector<std::pair<Level, std::string>> table = {
      {Level::info, "INFO"}, {Level::warning, "WARN"}, {Level::error, "ERROR"}, {Level::debug, "DEBUG"}};
  ASSERT_EQ(DebugLogger::allLevels().size(), table.size());
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(DebugLogger::allLevels()[i], table[i].first);
    EXPECT_EQ(DebugLogger::rawValue(table[i].first), table[i].second);
    EXPECT_EQ(DebugLogger::levelFromRawValue(table[i].second), table[i].first);
  }
  for (const char* bad : {"", "info", "WARNING", "Error", " DEBUG"}) {
    EXPECT_FALSE(DebugLogger::levelFromRawValue(bad).has_value()) << bad;
  }
}

TEST_F(DebugLoggerTest, LevelsBelowErrorReachNothing) {
  for (Level level : {Level::info, Level::warning, Level::debug}) {
    DebugLogger::shared().log("hello", level, "ASRService");
  }
  EXPECT_TRUE(DebugLogger::shared().logs().empty());
  EXPECT_EQ(sink->limiterQueries(), 0);
  EXPECT_TRUE(sink->captures().empty());
}

TEST_F(DebugLoggerTest, ErrorIsPrefixedWithSourceAndTaggedWithIt) {
  DebugLogger::shared().log("Model failed", Level::error, "ASRService");
  ASSERT_EQ(sink->captures().size(), 1u);
  EXPECT_EQ(sink->captures()[0].text, "[ASRService] Model failed");
  EXPECT_EQ(sink->captures()[0].source, "ASRService");
}

TEST_F(DebugLoggerTest, DuplicatePairIsSentOnceButAnotherSourceIsADifferentPair) {
  DebugLogger::shared().log("disk full", Level::error, "HistoryStore");
  DebugLogger::shared().log("disk full", Level::error, "HistoryStore");
  DebugLogger::shared().log("disk full", Level::error, "DictionaryStore");
  const auto captures = sink->captures();
  ASSERT_EQ(captures.size(), 2u);
  EXPECT_EQ(captures[0].text, "[HistoryStore] disk full");
  EXPECT_EQ(captures[1].text, "[DictionaryStore] disk full");
  // A refused duplicate is not scrubbed either: the limiter is asked first.
  EXPECT_EQ(sink->scrubInputs().size(), 2u);
}

TEST_F(DebugLoggerTest, EmptySourceStillGetsBracketsAndSpace) {
  DebugLogger::shared().log("x", Level::error, "");
  ASSERT_EQ(sink->captures().size(), 1u);
  EXPECT_EQ(sink->captures()[0].text, "[] x");
  EXPECT_EQ(sink->captures()[0].source, "");
}

TEST_F(DebugLoggerTest, ScrubberSeesWholeTextButTagKeepsRawSource) {
  sink->setScrubber([](std::string_view text) {
    std::string out(text);
    for (auto pos = out.find("alice"); pos != std::string::npos; pos = out.find("alice"))
      out.replace(pos, 5, "<user>");
    return out;
  });
  DebugLogger::shared().log("cannot read /home/alice/x", Level::error, "alice-tool");
  ASSERT_EQ(sink->scrubInputs().size(), 1u);
  EXPECT_EQ(sink->scrubInputs()[0], "[alice-tool] cannot read /home/alice/x");
  ASSERT_EQ(sink->captures().size(), 1u);
  EXPECT_EQ(sink->captures()[0].text, "[<user>-tool] cannot read /home/<user>/x");
  EXPECT_EQ(sink->captures()[0].source, "alice-tool");
}

TEST(DebugLoggerNoSink, ErrorsWithoutSinkAreDropped) {
  ScopedErrorReportSink none(nullptr);
  DebugLogger::shared().log("lost", Level::error, "X");  // must not crash
  EXPECT_EQ(DebugLogger::errorReportSink(), nullptr);
}

TEST_F(DebugLoggerTest, ConcurrentErrorsFromManyThreadsAreAllDelivered) {
  sink->setAcceptsAll(true);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 50; ++i)
        DebugLogger::shared().log("e" + std::to_string(i), Level::error, "T" + std::to_string(t));
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(sink->captures().size(), 400u);
}

}  // namespace
}  // namespace zorel

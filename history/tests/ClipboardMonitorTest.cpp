#include <gtest/gtest.h>

#include <map>
#include <set>

#include "history/ClipboardMonitor.h"
#include "history/HistoryPersistenceStatus.h"
#include "history/HistoryStore.h"
#include "insertion/PasteboardIOError.h"
#include "platform/persistence/HistoryModelContainer.h"
#include "platform/persistence/ModelContainer.h"
#include "platform/persistence/ModelContext.h"
#include "runtime/Sleep.h"
#include "runtime/TestRuntime.h"

namespace zorel {
namespace {

using namespace std::chrono_literals;

// A clipboard whose change count and items the test sets, read through a
// fake lane on the fake clock.
class ClipboardMonitorTest : public ::testing::Test {
 protected:
  ClipboardMonitorTest() {
    ClipboardMonitor::Services s;
    s.readChangeCount = [this](double) -> runtime::Task<std::int64_t> {
      ++countReads;
      if (countDelay.count()) co_await runtime::sleepFor(countDelay);
      if (countFails) throw PasteboardIOError::timedOut();
      co_return changeCount;
    };
    s.captureSnapshot = [this](std::int64_t expected, double) -> runtime::Task<PasteboardSnapshot> {
      ++snapshotReads;
      if (snapshotError) std::rethrow_exception(snapshotError);
      co_return PasteboardSnapshot{expected, items[expected]};
    };
    s.isOwnRepublication = [this](std::int64_t count, std::int64_t previous) {
      return ownRepublications.contains({count, previous});
    };
    s.frontmostAppName = [this] { return front; };
    s.rateLimitInterval = [this] { return rateLimit; };
    s.reportSlowRead = [this](const std::string& op, long ms, std::optional<int>) {
      slow.push_back(op + ":" + std::to_string(ms));
    };
    monitor = std::make_shared<ClipboardMonitor>(std::move(s), store);
  }
  ~ClipboardMonitorTest() override {
    monitor->stop();
    rt.runUntilIdle();
  }

  static PasteboardItemSnapshot text(std::string t, std::vector<std::string> extraTypes = {}) {
    PasteboardItemSnapshot item;
    item.types = {"text/plain;charset=utf-8"};
    item.types.insert(item.types.end(), extraTypes.begin(), extraTypes.end());
    item.text = std::move(t);
    return item;
  }
  // The user copies: a new change count with these items.
  void copy(std::vector<PasteboardItemSnapshot> copied) { items[++changeCount] = std::move(copied); }
  void copy(std::string t) { copy({text(std::move(t))}); }
  void tick(std::chrono::nanoseconds by = 2s) {
    rt.advance(by);
    rt.runUntilIdle();
  }
  std::vector<std::string> recorded() {
    auto all = container->mainContext().fetch<ClipboardEntry>();
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a->createdAt() < b->createdAt(); });
    std::vector<std::string> out;
    for (const auto& e : all) out.push_back(e->contentType() == "image" ? "<image>" : e->text());
    return out;
  }
  void startRunning() {
    monitor->start(false, 2.0);
    rt.runUntilIdle();
  }

  runtime::TestRuntime rt{true};
  std::unique_ptr<platform::ModelContainer> container =
      platform::ModelContainer::inMemory(platform::HistoryModelContainer::migrations());
  HistoryPersistenceStatus status;
  platform::Date clock = platform::Date(std::chrono::microseconds(1'000'000'000));
  HistoryStore store{{*container, status, nullptr, nullptr, nullptr, [] {}, [this] { return clock += 1ms; }}};
  std::shared_ptr<ClipboardMonitor> monitor;

  std::int64_t changeCount = 10;
  std::map<std::int64_t, std::vector<PasteboardItemSnapshot>> items;
  std::set<std::pair<std::int64_t, std::int64_t>> ownRepublications;
  std::optional<std::string> front = "Firefox";
  double rateLimit = 0;
  bool countFails = false;
  std::chrono::nanoseconds countDelay{0};
  std::exception_ptr snapshotError;
  int countReads = 0, snapshotReads = 0;
  std::vector<std::string> slow;
};

TEST_F(ClipboardMonitorTest, OnlyCopiesAfterTheBaselineAreRecordedAndBurstsCountOnce) {
  copy("copied before start");
  startRunning();
  tick();
  EXPECT_TRUE(recorded().empty());
  copy("first");
  copy("second, same tick");
  tick();
  EXPECT_EQ(recorded(), std::vector<std::string>{"second, same tick"});
  EXPECT_EQ(container->mainContext().fetch<ClipboardEntry>().front()->appName(), "Firefox");
}

TEST_F(ClipboardMonitorTest, TheRateLimitDropsChangesTooCloseToTheLastRecord) {
  monitor->start(false, 0.5);  // a fine tick, to see changes at exact distances
  rt.runUntilIdle();
  copy("a");
  tick(500ms);  // recorded at 0.5 s
  copy("b");
  tick(2s);  // seen at 1.0 s, 0.5 s after the record: dropped for good
  copy("c");
  tick(500ms);  // 2.5 s after the record: recorded at 3.0 s
  EXPECT_EQ(recorded(), (std::vector<std::string>{"a", "c"}));

  monitor->noteUserInteraction();  // within 5 s of a history action half the limit applies
  tick(1500ms);
  copy("d");
  tick(500ms);  // 2.0 s after "c": recorded at 5.0 s
  tick(500ms);
  copy("e");
  tick(500ms);  // 1.0 s after "d": under 1.25 s
  tick(5s);
  EXPECT_EQ(recorded(), (std::vector<std::string>{"a", "c", "d"}));

  rateLimit = 10;  // "ClipboardRateLimitInterval"; the action is now 8 s old
  copy("f");
  tick(500ms);  // 6.5 s after "d"
  tick(3500ms);
  copy("g");
  tick(500ms);  // 10.5 s after "d"
  EXPECT_EQ(recorded(), (std::vector<std::string>{"a", "c", "d", "g"}));
}

TEST_F(ClipboardMonitorTest, OwnRepublicationsAndMarkedItemsAreNotRecorded) {
  startRunning();
  copy("pasted by us");
  ownRepublications.insert({changeCount, changeCount - 1});
  tick();
  EXPECT_TRUE(recorded().empty());
  tick(3s);
  copy({text("secret", {"org.nspasteboard.ConcealedType"}), text("visible")});
  tick();
  EXPECT_EQ(recorded(), std::vector<std::string>{"visible"});
  tick(3s);
  copy({text("from history", {"com.vorstane.history-origin"}), text("transient", {"org.nspasteboard.TransientType"})});
  tick();
  EXPECT_EQ(recorded().size(), 1u);
}

TEST_F(ClipboardMonitorTest, DuplicatesAreComparedWithTheLastRecordOnly) {
  startRunning();
  for (const char* t : {"A", "A", "B", "A"}) {  // far enough apart for the rate limit
    copy(t);
    tick(6s);
  }
  EXPECT_EQ(recorded(), (std::vector<std::string>{"A", "B", "A"}));

  // Items of one copy are recorded in item order with one application name.
  copy({text("caption"), text("caption"), text("second item")});
  tick(6s);
  const auto all = recorded();
  EXPECT_EQ(std::vector<std::string>(all.end() - 2, all.end()), (std::vector<std::string>{"caption", "second item"}));
}

TEST_F(ClipboardMonitorTest, FailedSnapshotsFollowTheRetryPolicy) {
  startRunning();
  snapshotError = std::make_exception_ptr(PasteboardIOError::timedOut());
  copy("slow owner");
  tick();
  EXPECT_EQ(snapshotReads, 1);
  tick();  // 2 s later: not yet
  EXPECT_EQ(snapshotReads, 1);
  tick(4s);  // 5 s passed
  EXPECT_EQ(snapshotReads, 2);
  tick(28s);
  EXPECT_EQ(snapshotReads, 2);
  tick(4s);  // 30 s after the second failure
  EXPECT_EQ(snapshotReads, 3);
  tick(60s);  // third failure: not again until the clipboard changes
  EXPECT_EQ(snapshotReads, 3);
  snapshotError = nullptr;
  copy("readable");
  tick();
  EXPECT_EQ(recorded(), std::vector<std::string>{"readable"});

  snapshotError = std::make_exception_ptr(PasteboardIOError::busy());
  tick(3s);
  copy("busy owner");
  const int before = snapshotReads;
  tick();
  tick();
  tick();
  EXPECT_EQ(snapshotReads, before + 3);  // every 2 s

  snapshotError = std::make_exception_ptr(PasteboardIOError::tooManyItems(5));
  copy("five items");
  const int beforeMany = snapshotReads;
  tick();
  tick();
  EXPECT_EQ(snapshotReads, beforeMany + 1);  // never again for that change
}

TEST_F(ClipboardMonitorTest, PausingAndResumingTakeAFreshBaseline) {
  startRunning();
  monitor->pause();
  rt.runUntilIdle();
  copy("during the pause");
  tick();
  monitor->resume();
  rt.runUntilIdle();
  tick();
  EXPECT_TRUE(recorded().empty());
  copy("after the resume");
  tick();
  EXPECT_EQ(recorded(), std::vector<std::string>{"after the resume"});

  // A read started before a stop is ignored; a new start reads a new baseline.
  countDelay = 1s;
  copy("in flight at stop");
  rt.advance(2s);
  monitor->stop();
  rt.runUntilIdle();
  tick();
  countDelay = 0s;
  startRunning();
  tick();
  EXPECT_EQ(recorded(), std::vector<std::string>{"after the resume"});
}

TEST_F(ClipboardMonitorTest, BaselineReadsAreRetriedWithBackoffAndSlowReadsReported) {
  countFails = true;
  startRunning();
  const int first = countReads;
  rt.advance(499ms);
  rt.runUntilIdle();
  EXPECT_EQ(countReads, first);
  rt.advance(1ms);
  rt.runUntilIdle();
  EXPECT_EQ(countReads, first + 1);  // 0.5 s, then 1 s, 2 s, ...
  countFails = false;
  rt.advance(1s);
  rt.runUntilIdle();
  copy("after a late baseline");
  tick();
  EXPECT_EQ(recorded(), std::vector<std::string>{"after a late baseline"});

  countDelay = 41ms;
  tick();
  countDelay = 40ms;
  tick();
  EXPECT_EQ(slow, std::vector<std::string>{"monitor.change_count:41"});
}

}  // namespace
}  // namespace zorel

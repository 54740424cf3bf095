#include "diagnostics/MainThreadStallMonitor.h"

#include <gtest/gtest.h>

#include "runtime/ManualExecutor.h"
#include "runtime/TimerService.h"

#include <thread>

namespace zorel {
namespace {

using namespace std::chrono_literals;
using Stats = MainThreadStallMonitor::Stats;

// Main actor, monitor queue and clock all driven by the test.
class StallMonitorTest : public ::testing::Test {
 protected:
  std::shared_ptr<runtime::ManualExecutor> main = std::make_shared<runtime::ManualExecutor>();
  std::shared_ptr<runtime::ManualExecutor> queue = std::make_shared<runtime::ManualExecutor>();
  std::shared_ptr<runtime::ManualTimerService> timers = std::make_shared<runtime::ManualTimerService>();
  std::shared_ptr<MainThreadStallMonitor> monitor = MainThreadStallMonitor::create(main, queue, timers);

  // Time passes with the monitor queue responsive but the main thread busy.
  void busyMain(std::chrono::nanoseconds d) {
    const auto end = timers->now() + d;
    while (timers->fireNextDue(end)) queue->runUntilIdle();
    timers->advance(end - timers->now());
    queue->runUntilIdle();
  }
  // Time passes with the main thread answering at once.
  void idleMain(std::chrono::nanoseconds d) {
    const auto end = timers->now() + d;
    while (timers->fireNextDue(end)) {
      queue->runUntilIdle();
      main->runUntilIdle();
    }
    timers->advance(end - timers->now());
  }
};

TEST(MainThreadStallMonitorStats, FiguresFromDelays) {
  EXPECT_EQ(MainThreadStallMonitor::computeStats({1.5, 2.0, 7.2}), (Stats{5, 7, 3}));
  EXPECT_EQ(MainThreadStallMonitor::computeStats({}), (Stats{0, 0, 0}));
  EXPECT_EQ(MainThreadStallMonitor::computeStats({2.5, 2.5}), (Stats{1, 3, 2}));  // halves away from zero
}

TEST_F(StallMonitorTest, StopWithoutStartOrTwiceGivesNone) {
  EXPECT_FALSE(monitor->stop().has_value());
  monitor->start();
  EXPECT_TRUE(monitor->stop().has_value());
  EXPECT_FALSE(monitor->stop().has_value());
}

TEST_F(StallMonitorTest, ResponsiveMainThreadGivesManyShortPings) {
  monitor->start();
  idleMain(50ms);
  const auto stats = monitor->stop();
  ASSERT_TRUE(stats);
  EXPECT_EQ(stats->pings, 11);  // at 0, 5, ..., 50 ms
  EXPECT_EQ(stats->maxStallMs, 0);
  EXPECT_EQ(stats->blockedMs, 0);
  EXPECT_EQ(timers->pendingCount(), 0u) << "stop cancels the timer";
}

TEST_F(StallMonitorTest, LongBlockIsOneLongDelayNotABacklog) {
  monitor->start();
  busyMain(120ms);
  EXPECT_EQ(main->pending(), 1u) << "one ping outstanding at most";
  main->runUntilIdle();  // the main thread finally serves it
  idleMain(10ms);
  const auto stats = monitor->stop();
  ASSERT_TRUE(stats);
  EXPECT_EQ(stats->maxStallMs, 120);
  EXPECT_EQ(stats->blockedMs, 118);
  EXPECT_GE(stats->pings, 2);
}

TEST_F(StallMonitorTest, StopDuringABlockCountsTheOutstandingPingAndIgnoresItsLateAnswer) {
  monitor->start();
  busyMain(40ms);
  const auto stats = monitor->stop();
  ASSERT_TRUE(stats);
  EXPECT_EQ(stats->pings, 1);
  EXPECT_EQ(stats->maxStallMs, 40);
  EXPECT_EQ(stats->blockedMs, 38);
  main->runUntilIdle();  // the late answer
  EXPECT_FALSE(monitor->stop().has_value());
}

TEST_F(StallMonitorTest, SecondStartWhileRunningChangesNothing) {
  monitor->start();
  busyMain(20ms);
  monitor->start();
  const auto stats = monitor->stop();
  ASSERT_TRUE(stats);
  EXPECT_EQ(stats->maxStallMs, 20) << "the first run's outstanding ping survived";
}

TEST_F(StallMonitorTest, PingingStopsByItselfAfterThirtySeconds) {
  monitor->start();
  idleMain(30s);
  const auto atThirty = timers->now();
  idleMain(5s);
  EXPECT_EQ(timers->pendingCount(), 0u);
  EXPECT_EQ(main->pending(), 0u);
  const auto stats = monitor->stop();
  ASSERT_TRUE(stats) << "still counts as running";
  EXPECT_EQ(stats->pings, 6001);  // every 5 ms from 0 to 30 s inclusive
  EXPECT_GE(timers->now() - atThirty, 5s);
  monitor->start();  // refused before the stop; allowed afresh after it
  idleMain(5ms);
  EXPECT_EQ(monitor->stop()->pings, 2);
}

TEST_F(StallMonitorTest, ReleasedMonitorCancelsItsTimerAndQueuedWorkDoesNothing) {
  monitor->start();
  busyMain(5ms);  // a ping waits on the main thread
  timers->advance(5ms);  // a tick waits on the queue
  std::weak_ptr<MainThreadStallMonitor> weak = monitor;
  monitor.reset();
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(timers->pendingCount(), 0u);
  queue->runUntilIdle();
  main->runUntilIdle();  // must not touch the destroyed monitor (ASan would say so)
  EXPECT_EQ(timers->pendingCount(), 0u);
}

}  // namespace
}  // namespace zorel

namespace zorel {
namespace {

// The production wiring: the runtime's timer thread, background pool and
// main actor (its serial fallback when no Qt loop is installed).
TEST(MainThreadStallMonitorRuntime, PingsThroughTheRealRuntimeAndSurvivesRelease) {
  auto monitor = MainThreadStallMonitor::create();
  std::optional<MainThreadStallMonitor::Stats> stats;
  for (int attempt = 0; attempt < 100 && (!stats || stats->pings == 0); ++attempt) {
    monitor->start();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stats = monitor->stop();
  }
  ASSERT_TRUE(stats);
  EXPECT_GE(stats->pings, 1);

  // Released while its timer and pings are in flight on other threads.
  for (int i = 0; i < 20; ++i) {
    auto shortLived = MainThreadStallMonitor::create();
    shortLived->start();
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

}  // namespace
}  // namespace zorel

#include "runtime/Sleep.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>

#include "runtime/TestRuntime.h"

using namespace zorel::runtime;
using namespace std::chrono_literals;

namespace {
// Sleeps and reports how it ended: "slept" or "cancelled".
Task<std::string> sleeper(std::chrono::nanoseconds d) {
  try {
    co_await sleepFor(d);
  } catch (const CancellationError&) {
    co_return "cancelled";
  }
  co_return "slept";
}

// The same on the clock that counts through system suspend.
Task<std::string> suspendAwareSleeper(std::chrono::nanoseconds d) {
  try {
    co_await sleepForIncludingSuspend(d);
  } catch (const CancellationError&) {
    co_return "cancelled";
  }
  co_return "slept";
}
}  // namespace

TEST(Sleep, WakesWhenTheClockReachesTheDeadlineAndNotBefore) {
  TestRuntime rt;
  auto h = spawnOnMain([] { return sleeper(500ms); });
  rt.runUntilIdle();
  EXPECT_EQ(rt.timers()->pendingCount(), 1u);
  rt.advance(499ms);
  EXPECT_FALSE(h.isDone());
  rt.advance(1ms);
  ASSERT_TRUE(h.isDone());
  EXPECT_EQ(h.get(), "slept");
}

TEST(Sleep, CancellationWakesEarlyThrowsAndDropsTheTimer) {
  TestRuntime rt;
  auto h = spawnOnMain([] { return sleeper(10s); });
  rt.runUntilIdle();
  ASSERT_EQ(rt.timers()->pendingCount(), 1u);
  h.cancel();
  EXPECT_EQ(rt.timers()->pendingCount(), 0u);
  rt.runUntilIdle();
  ASSERT_TRUE(h.isDone());
  EXPECT_EQ(h.get(), "cancelled");
}

TEST(Sleep, AlreadyCancelledTaskThrowsWithoutSleeping) {
  TestRuntime rt;
  auto h = spawnOnMain([]() -> Task<std::string> {
    while (!isCancelled()) co_await yieldNow();
    co_return co_await sleeper(1s);
  });
  rt.main()->runOne();
  h.cancel();
  rt.runUntilIdle();
  EXPECT_EQ(rt.timers()->pendingCount(), 0u);
  EXPECT_EQ(h.get(), "cancelled");
}

TEST(Sleep, ZeroAndNegativeDurationsYieldOnce) {
  TestRuntime rt;
  for (auto d : {std::chrono::nanoseconds(0), std::chrono::nanoseconds(-5)}) {
    std::vector<int> order;
    (void)spawnOnMain([&order, d]() -> Task<void> {
      order.push_back(1);
      co_await sleepFor(d);
      order.push_back(3);
    });
    (void)spawnOnMain([&order]() -> Task<void> {
      order.push_back(2);
      co_return;
    });
    rt.runUntilIdle();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(rt.timers()->pendingCount(), 0u);
  }
}

TEST(Sleep, HugeCountsNeitherOverflowNorFireAndStayCancellable) {
  TestRuntime rt;
  for (std::uint64_t ns : {std::numeric_limits<std::uint64_t>::max(), std::uint64_t(10'000'000'000'000'000'000u)}) {
    auto h = spawnOnMain([ns]() -> Task<std::string> {
      try {
        co_await sleepNanoseconds(ns);
      } catch (const CancellationError&) {
        co_return "cancelled";
      }
      co_return "slept";
    });
    rt.advance(std::chrono::hours(24 * 365 * 100));
    EXPECT_FALSE(h.isDone());
    h.cancel();
    rt.runUntilIdle();
    EXPECT_EQ(h.get(), "cancelled");
  }
}

TEST(Sleep, RealTimerWakesOnThePool) {
  // The real timer thread, a few milliseconds: only checks the wiring.
  auto h = spawnBackground([] { return sleeper(2ms); });
  h.waitBlocking();
  EXPECT_EQ(h.get(), "slept");
}

TEST(SleepIncludingSuspend, RunsOnTheSameFakeClockAndCancelsLikeTheMonotonicSleep) {
  TestRuntime rt;
  auto woken = spawnOnMain([] { return suspendAwareSleeper(500ms); });
  auto cancelled = spawnOnMain([] { return suspendAwareSleeper(10s); });
  rt.runUntilIdle();
  EXPECT_EQ(rt.timers()->pendingCount(), 2u);
  rt.advance(499ms);
  EXPECT_FALSE(woken.isDone());
  rt.advance(1ms);
  ASSERT_TRUE(woken.isDone());
  EXPECT_EQ(woken.get(), "slept");
  cancelled.cancel();
  EXPECT_EQ(rt.timers()->pendingCount(), 0u);
  rt.runUntilIdle();
  EXPECT_EQ(cancelled.get(), "cancelled");
}

TEST(SleepIncludingSuspend, WaitsOnTheSuspendAwareTimerOnly) {
  TestRuntime rt;
  auto bootClock = std::make_shared<ManualTimerService>();
  auto previous = installSuspendAwareTimerService(bootClock);
  auto counting = spawnOnMain([] { return suspendAwareSleeper(1s); });
  auto plain = spawnOnMain([] { return sleeper(1s); });
  rt.runUntilIdle();
  EXPECT_EQ(bootClock->pendingCount(), 1u);
  EXPECT_EQ(rt.timers()->pendingCount(), 1u);
  bootClock->advance(1s);
  rt.runUntilIdle();
  ASSERT_TRUE(counting.isDone());
  EXPECT_EQ(counting.get(), "slept");
  EXPECT_FALSE(plain.isDone());
  rt.advance(1s);
  EXPECT_EQ(plain.get(), "slept");
  installSuspendAwareTimerService(previous);
}

TEST(SleepIncludingSuspend, RealBootClockTimerWakesOnThePool) {
  // The real boot-clock timer thread, a few milliseconds: only checks the wiring.
  auto h = spawnBackground([] { return suspendAwareSleeper(2ms); });
  h.waitBlocking();
  EXPECT_EQ(h.get(), "slept");
}

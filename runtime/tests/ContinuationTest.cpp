#include "runtime/Continuation.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "runtime/SyncWait.h"
#include "runtime/TestRuntime.h"

using namespace zorel::runtime;

TEST(Continuation, ResumedLaterFromAnotherThreadContinuesOnTheTaskExecutor) {
  TestRuntime rt;
  std::optional<Continuation<int>> stored;
  auto h = spawnOnMain([&stored]() -> Task<bool> {
    int v = co_await withContinuation<int>([&stored](Continuation<int> c) { stored.emplace(c); });
    co_return v == 7 && isOnMainActor();
  });
  rt.runUntilIdle();
  ASSERT_TRUE(stored.has_value());
  EXPECT_FALSE(h.isDone());
  std::thread([&] { stored->resume(7); }).join();
  EXPECT_FALSE(h.isDone());  // posted to the main actor, not run inline
  rt.runUntilIdle();
  EXPECT_TRUE(h.get());
}

TEST(Continuation, ResumedInsideStartDoesNotSuspend) {
  TestRuntime rt;
  EXPECT_EQ(rt.run([]() -> Task<int> {
              co_return co_await withContinuation<int>([](Continuation<int> c) { c.resume(3); });
            }),
            3);
  EXPECT_NO_THROW(rt.run([]() -> Task<void> {
    co_await withContinuation<void>([](Continuation<void> c) { c.resume(); });
  }));
}

TEST(Continuation, ErrorsAreRethrownByTheAwait) {
  TestRuntime rt;
  EXPECT_THROW(rt.run([]() -> Task<int> {
                 co_return co_await withContinuation<int>(
                     [](Continuation<int> c) { c.resumeThrowing(std::out_of_range("r")); });
               }),
               std::out_of_range);
}

TEST(Continuation, SecondResumeIsAnErrorAndChangesNothing) {
  TestRuntime rt;
  std::optional<Continuation<int>> stored;
  auto h = spawnOnMain([&stored]() -> Task<int> {
    co_return co_await withContinuation<int>([&stored](Continuation<int> c) { stored.emplace(c); });
  });
  rt.runUntilIdle();
  EXPECT_FALSE(stored->isResumed());
  stored->resume(1);
  EXPECT_TRUE(stored->isResumed());
  EXPECT_THROW(stored->resume(2), std::logic_error);
  EXPECT_THROW(stored->resumeThrowing(std::runtime_error("x")), std::logic_error);
  rt.runUntilIdle();
  EXPECT_EQ(h.get(), 1);
}

TEST(Continuation, DroppedWithoutResumeFailsTheWaiterInsteadOfHanging) {
  TestRuntime rt;
  std::optional<Continuation<int>> stored;
  auto h = spawnOnMain([&stored]() -> Task<int> {
    co_return co_await withContinuation<int>([&stored](Continuation<int> c) { stored.emplace(c); });
  });
  rt.runUntilIdle();
  EXPECT_FALSE(h.isDone());
  stored.reset();
  rt.runUntilIdle();
  EXPECT_THROW(h.get(), BrokenContinuationError);
  // Never kept at all: fails at once.
  EXPECT_THROW(rt.run([]() -> Task<int> {
                 co_return co_await withContinuation<int>([](Continuation<int>) {});
               }),
               BrokenContinuationError);
}

TEST(Continuation, RacingResumersOnlyOneWins) {
  for (int round = 0; round < 200; ++round) {
    std::atomic<int> wins{0};
    std::atomic<int> refused{0};
    std::vector<std::thread> threads;
    int got = syncWait([&]() -> Task<int> {
      co_return co_await withContinuation<int>([&](Continuation<int> c) {
        for (int i = 0; i < 3; ++i) {
          threads.emplace_back([c, i, &wins, &refused] {
            try {
              c.resume(i);
              ++wins;
            } catch (const std::logic_error&) {
              ++refused;
            }
          });
        }
      });
    });
    for (auto& t : threads) t.join();
    EXPECT_EQ(wins.load(), 1);
    EXPECT_GE(got, 0);
    EXPECT_LT(got, 3);
  }
}

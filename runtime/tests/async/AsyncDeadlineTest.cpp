#include "runtime/AsyncDeadline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "runtime/Continuation.h"
#include "runtime/TaskLocal.h"
#include "runtime/TestRuntime.h"

using namespace zorel;
using namespace zorel::runtime;
using namespace std::chrono_literals;

namespace {

struct MyTimeout : std::runtime_error {
  MyTimeout() : std::runtime_error("my timeout") {}
};

// An operation the test finishes by hand; it ignores cancellation but
// records whether it was asked to stop.
struct ManualOperation {
  std::optional<Continuation<int>> resume;
  bool started = false;
  bool sawCancel = false;

  auto make() {
    return [this]() -> Task<int> {
      started = true;
      int v = co_await withContinuation<int>([this](Continuation<int> c) { resume.emplace(c); });
      sawCancel = isCancelled();
      co_return v;
    };
  }
};

TaskLocal<std::string> requestTag{"untagged"};

Task<int> yieldTwiceThen(int v) {
  co_await yieldNow();
  co_await yieldNow();
  co_return v;
}

}  // namespace

TEST(DeadlineNanoseconds, ConvertsBudgets) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  struct Row {
    double seconds;
    std::uint64_t expected;
  };
  const Row rows[] = {
      {0.0, 0},
      {-0.0, 0},
      {-1.0, 0},
      {nan, 0},
      {inf, 0},  // an infinite budget is an immediate deadline
      {-inf, 0},
      {0.7, 700000000},
      {1.5, 1500000000},
      {1e10, 10000000000000000000u},
      {18446744073.709553, max},
      {2e10, max},
      {1e300, max},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(deadlineNanoseconds(r.seconds), r.expected) << r.seconds;
  }
  // Just below the limit the truncated product still fits.
  const double below = std::nextafter(18446744073.709553, 0.0);
  EXPECT_LT(deadlineNanoseconds(below), max);
  EXPECT_GT(deadlineNanoseconds(below), 18446744073000000000u);
}

TEST(WithDeadline, OperationThatFinishesFirstGivesItsValueAndCancelsTheSleepingDeadline) {
  TestRuntime rt;
  int factoryCalls = 0;
  auto h = spawnOnMain([&]() -> Task<int> {
    co_return co_await withDeadline(
        5.0,
        [&] {
          ++factoryCalls;
          return MyTimeout();
        },
        [] { return yieldTwiceThen(7); });
  });
  rt.runUntilIdle();
  ASSERT_TRUE(h.isDone());
  EXPECT_EQ(h.get(), 7);
  EXPECT_EQ(rt.timers()->pendingCount(), 0u);  // the deadline's sleep was cancelled
  rt.advance(10s);
  EXPECT_EQ(factoryCalls, 0);
}

TEST(WithDeadline, OperationErrorBeforeTheDeadlineReachesTheCallerUnchanged) {
  TestRuntime rt;
  auto failing = []() -> Task<int> {
    co_await yieldNow();
    throw std::out_of_range("op failed");
  };
  auto h = spawnOnMain([&]() -> Task<int> {
    co_return co_await withDeadline(1.0, [] { return MyTimeout(); }, failing);
  });
  rt.runUntilIdle();
  try {
    h.get();
    FAIL();
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "op failed");
  }
  auto outcome = rt.run([&]() -> Task<AsyncDeadlineOutcome<int>> { co_return co_await withDeadlineOutcome(1.0, failing); });
  EXPECT_EQ(outcome.kind(), AsyncDeadlineOutcome<int>::Kind::timedOut);
}

TEST(WithDeadline, OperationIgnoringCancellationLosesAtTheBudgetAndKeepsRunningUnwaited) {
  TestRuntime rt;
  ManualOperation op;
  int factoryCalls = 0;
  auto h = spawnOnMain([&]() -> Task<int> {
    co_return co_await withDeadline(
        1.0,
        [&] {
          ++factoryCalls;
          EXPECT_TRUE(isOnMainActor());
          return std::make_exception_ptr(MyTimeout());
        },
        op.make());
  });
  rt.runUntilIdle();
  EXPECT_TRUE(op.started);
  rt.advance(999ms);
  EXPECT_FALSE(h.isDone());
  rt.advance(1ms);
  ASSERT_TRUE(h.isDone());
  EXPECT_THROW(h.get(), MyTimeout);
  EXPECT_EQ(factoryCalls, 1);
  // The loser still runs; when it ends, its result is dropped quietly.
  ASSERT_TRUE(op.resume.has_value());
  op.resume->resume(5);
  rt.runUntilIdle();
  EXPECT_TRUE(op.sawCancel);
  EXPECT_THROW(h.get(), MyTimeout);
}

TEST(WithDeadline, BudgetsThatSleepZeroLetTheFirstPosterWin) {
  const double budgets[] = {0.0, -1.0, -0.0, std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity()};
  for (double budget : budgets) {
    TestRuntime rt;
    // An operation that returns without suspending posts before the deadline task runs.
    EXPECT_EQ(rt.run([budget]() -> Task<int> {
                co_return co_await withDeadline(budget, [] { return MyTimeout(); },
                                                []() -> Task<int> { co_return 1; });
              }),
              1)
        << budget;
    // One that needs two more turns loses to the zero-length sleep.
    EXPECT_THROW(rt.run([budget]() -> Task<int> {
                   co_return co_await withDeadline(budget, [] { return MyTimeout(); },
                                                   [] { return yieldTwiceThen(2); });
                 }),
                 MyTimeout)
        << budget;
    EXPECT_EQ(rt.timers()->pendingCount(), 0u);
  }
}

TEST(WithDeadline, HugeBudgetNeverFiresInPractice) {
  TestRuntime rt;
  ManualOperation op;
  auto h = spawnOnMain([&]() -> Task<int> {
    co_return co_await withDeadline(1e10, [] { return MyTimeout(); }, op.make());
  });
  rt.advance(std::chrono::hours(24 * 365));
  EXPECT_FALSE(h.isDone());
  op.resume->resume(3);
  rt.runUntilIdle();
  EXPECT_EQ(h.get(), 3);
  EXPECT_EQ(rt.timers()->pendingCount(), 0u);
}

TEST(WithDeadline, CancellingTheCallerCancelsBothSidesAndFailsWithCancellation) {
  TestRuntime rt;
  ManualOperation op;
  int factoryCalls = 0;
  auto h = spawnOnMain([&]() -> Task<int> {
    co_return co_await withDeadline(
        1.0,
        [&] {
          ++factoryCalls;
          return MyTimeout();
        },
        op.make());
  });
  rt.runUntilIdle();
  EXPECT_EQ(rt.timers()->pendingCount(), 1u);
  h.cancel();
  rt.runUntilIdle();
  ASSERT_TRUE(h.isDone());
  EXPECT_THROW(h.get(), CancellationError);
  EXPECT_EQ(rt.timers()->pendingCount(), 0u);  // the deadline's sleep ended by cancellation
  rt.advance(5s);
  EXPECT_EQ(factoryCalls, 0);  // and it posted nothing
  op.resume->resume(1);
  rt.runUntilIdle();
  EXPECT_TRUE(op.sawCancel);
}

TEST(WithDeadline, AlreadyCancelledCallerFailsAtOnce) {
  TestRuntime rt;
  auto h = spawnOnMain([]() -> Task<int> {
    while (!isCancelled()) co_await yieldNow();
    co_return co_await withDeadline(1.0, [] { return MyTimeout(); }, [] { return yieldTwiceThen(1); });
  });
  rt.main()->runOne();
  h.cancel();
  rt.runUntilIdle();
  EXPECT_THROW(h.get(), CancellationError);
}

TEST(WithDeadline, DeadlineWhoseSleepRanOutWhenTheOperationWonStillCallsTheFactoryOnce) {
  TestRuntime rt;
  int factoryCalls = 0;
  auto sleepsTheBudget = []() -> Task<int> {
    co_await sleepFor(1s);
    co_return 9;
  };
  auto h = spawnOnMain([&]() -> Task<int> {
    co_return co_await withDeadline(
        1.0,
        [&] {
          ++factoryCalls;
          return MyTimeout();
        },
        sleepsTheBudget);
  });
  rt.runUntilIdle();
  // Both sleeps end in the same turn; the operation's was registered first.
  EXPECT_EQ(rt.timers()->advance(1s), 2u);
  rt.runUntilIdle();
  EXPECT_EQ(h.get(), 9);
  EXPECT_EQ(factoryCalls, 1);
}

TEST(WithDeadline, CallerOffTheMainActorReturnsToItsOwnExecutor) {
  TestRuntime rt(/*manualBackground=*/true);
  auto h = spawnBackground([&]() -> Task<bool> {
    int v = co_await withDeadline(1.0, [] { return MyTimeout(); }, [] { return yieldTwiceThen(4); });
    co_return v == 4 && rt.background()->isCurrent();
  });
  rt.runUntilIdle();
  EXPECT_TRUE(h.get());
}

TEST(WithDeadlineOutcome, EveryFailureIsTimedOut) {
  TestRuntime rt;
  auto completed = rt.run([]() -> Task<AsyncDeadlineOutcome<std::string>> {
    co_return co_await withDeadlineOutcome(1.0, []() -> Task<std::string> { co_return "ok"; });
  });
  ASSERT_TRUE(completed.isCompleted());
  EXPECT_EQ(completed.value(), "ok");

  ManualOperation op;
  auto late = spawnOnMain([&]() -> Task<AsyncDeadlineOutcome<int>> {
    co_return co_await withDeadlineOutcome(0.5, op.make());
  });
  rt.advance(500ms);
  ASSERT_TRUE(late.isDone());
  EXPECT_EQ(late.get(), AsyncDeadlineOutcome<int>::timedOut());
  op.resume->resume(0);

  ManualOperation op2;
  auto cancelled = spawnOnMain([&]() -> Task<AsyncDeadlineOutcome<int>> {
    co_return co_await withDeadlineOutcome(0.5, op2.make());
  });
  rt.runUntilIdle();
  cancelled.cancel();
  rt.runUntilIdle();
  EXPECT_FALSE(cancelled.get().isCompleted());
  op2.resume->resume(0);
  rt.runUntilIdle();

  auto voidOutcome = rt.run([]() -> Task<AsyncDeadlineOutcome<void>> {
    co_return co_await withDeadlineOutcome(1.0, []() -> Task<void> { co_return; });
  });
  EXPECT_TRUE(voidOutcome.isCompleted());
}

TEST(WithDeadline, OperationSeesTheCallersTaskLocalsAndPriority) {
  TestRuntime rt;
  auto h = spawn(rt.main(), []() -> Task<std::string> {
    auto bound = requestTag.bind("dictation-7");
    auto op = []() -> Task<std::string> {
      co_return requestTag.get() + "@" + std::to_string(static_cast<int>(currentContextRaw()->priority()));
    };
    co_return co_await withDeadline(1.0, [] { return MyTimeout(); }, op);
  }, TaskPriority::utility);
  rt.runUntilIdle();
  EXPECT_EQ(h.get(), "dictation-7@17");
}

TEST(WithDeadline, OuterTimeOutCancelsANestedRaceAndAllItsTimers) {
  TestRuntime rt;
  ManualOperation op;
  auto inner = [&op]() -> Task<int> {
    auto innermost = op.make();
    co_return co_await withDeadline(5.0, [] { return DeadlineReached(); }, innermost);
  };
  auto h = spawnOnMain([&]() -> Task<int> {
    co_return co_await withDeadline(1.0, [] { return MyTimeout(); }, inner);
  });
  rt.runUntilIdle();
  EXPECT_EQ(rt.timers()->pendingCount(), 2u);
  rt.advance(1s);
  ASSERT_TRUE(h.isDone());
  EXPECT_THROW(h.get(), MyTimeout);
  // The outer loser (the inner race) was cancelled, which ended the inner
  // race's wait and its own deadline.
  EXPECT_EQ(rt.timers()->pendingCount(), 0u);
  op.resume->resume(1);
  rt.runUntilIdle();
  EXPECT_TRUE(op.sawCancel);
}

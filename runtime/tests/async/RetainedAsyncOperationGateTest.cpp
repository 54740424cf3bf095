#include "runtime/RetainedAsyncOperationGate.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "runtime/Continuation.h"
#include "runtime/TestRuntime.h"

using namespace zorel;
using namespace zorel::runtime;
using namespace std::chrono_literals;

namespace {

struct SyncTimeout : std::runtime_error {
  SyncTimeout() : std::runtime_error("sync timed out") {}
};

using StringGate = RetainedAsyncOperationGate<std::string>;

// A physical operation the test ends by hand.
struct HeldOperation {
  std::shared_ptr<std::optional<Continuation<int>>> resume =
      std::make_shared<std::optional<Continuation<int>>>();
  std::shared_ptr<bool> sawCancel = std::make_shared<bool>(false);
  std::shared_ptr<int> calls = std::make_shared<int>(0);

  auto make() const {
    return [resume = resume, sawCancel = sawCancel, calls = calls]() -> Task<int> {
      ++*calls;
      auto* slot = resume.get();  // a plain pointer: safe inside co_await (see runtime/Task.h)
      int v = co_await withContinuation<int>([slot](Continuation<int> c) { slot->emplace(c); });
      *sawCancel = isCancelled();
      co_return v;
    };
  }
  void finish(int v) const { (*resume)->resume(v); }
};

Task<int> immediate(int v) { co_return v; }

// A key kind of another subsystem, with its own text.
enum class Lane { appKitPasteboard };
std::string gateKeyDescription(Lane) { return "appKitPasteboard"; }

}  // namespace

TEST(RetainedAsyncOperationGate, SecondFlagDecidesWhoRemovesTheOwner) {
  // event applied to an owner in a given state -> owner kept?, cancel calls
  enum class Event { release, detach, markPhysicalFinished };
  enum class Before { fresh, physicalFinished, logicalDetached };
  struct Row {
    Before before;
    Event event;
    bool keptAfter;
    int cancelCalls;
  };
  const Row rows[] = {
      {Before::fresh, Event::release, false, 0},
      {Before::physicalFinished, Event::release, false, 0},
      {Before::logicalDetached, Event::release, false, 1},
      {Before::physicalFinished, Event::detach, false, 1},
      {Before::fresh, Event::detach, true, 1},
      {Before::logicalDetached, Event::markPhysicalFinished, false, 1},
      {Before::fresh, Event::markPhysicalFinished, true, 0},
  };
  for (const Row& r : rows) {
    StringGate gate;
    int cancels = 0;
    const auto id = RetainedOperationID::make();
    ASSERT_TRUE(gate.reserve("k", id, [] {}));
    gate.attachCancel("k", id, [&] { ++cancels; });
    if (r.before == Before::physicalFinished) gate.markPhysicalFinished("k", id);
    if (r.before == Before::logicalDetached) gate.detach("k", id);
    switch (r.event) {
      case Event::release: gate.release("k", id); break;
      case Event::detach: gate.detach("k", id); break;
      case Event::markPhysicalFinished: gate.markPhysicalFinished("k", id); break;
    }
    EXPECT_EQ(gate.isReserved("k"), r.keptAfter) << static_cast<int>(r.before) << "/" << static_cast<int>(r.event);
    EXPECT_EQ(cancels, r.cancelCalls);
  }
}

TEST(RetainedAsyncOperationGate, StaleIdsNeverTouchTheCurrentOwnerAndKeysAreIndependent) {
  StringGate gate;
  const auto old = RetainedOperationID::make();
  const auto current = RetainedOperationID::make();
  ASSERT_FALSE(old == current);
  int cancels = 0;
  ASSERT_TRUE(gate.reserve("k", current, [&] { ++cancels; }));
  EXPECT_FALSE(gate.reserve("k", old, [] {}));
  gate.release("k", old);
  gate.markPhysicalFinished("k", old);
  gate.detach("k", old);
  gate.attachCancel("k", old, [] { FAIL() << "stale cancel attached"; });
  EXPECT_TRUE(gate.isReserved("k"));
  EXPECT_EQ(cancels, 0);
  // The current owner still has both flags clear: one detach keeps it.
  gate.detach("k", current);
  EXPECT_EQ(cancels, 1);
  EXPECT_TRUE(gate.isReserved("k"));
  EXPECT_TRUE(gate.reserve("other", old, [] {}));
  gate.markPhysicalFinished("k", current);
  EXPECT_FALSE(gate.isReserved("k"));
  EXPECT_TRUE(gate.isReserved("other"));
}

TEST(RetainedOperationInFlightError, NamesTheKeyAndComparesByIt) {
  RetainedOperationInFlightError e("dictionary-sync");
  EXPECT_STREQ(e.what(), "A previous operation for 'dictionary-sync' is still finishing. Retry after it exits.");
  EXPECT_TRUE(e == RetainedOperationInFlightError("dictionary-sync"));
  EXPECT_FALSE(e == RetainedOperationInFlightError("settings-sync"));
  EXPECT_EQ(gateKeyDescription(12), "12");
  EXPECT_EQ(gateKeyDescription(std::string("x")), "x");
}

TEST(RunRetainedOperation, SequentialCallsForOneKeyBothRun) {
  TestRuntime rt(/*manualBackground=*/true);
  auto gate = std::make_shared<StringGate>();
  for (int v : {1, 2}) {
    EXPECT_EQ(rt.run([&]() -> Task<int> {
                co_return co_await runRetainedOperation(gate, std::string("settings-sync"), 10.0,
                                                        [] { return SyncTimeout(); },
                                                        [v] { return immediate(v); });
              }),
              v);
    EXPECT_FALSE(gate->isReserved("settings-sync"));
  }
}

TEST(RunRetainedOperation, TimedOutOperationBlocksItsKeyUntilItReallyEnds) {
  TestRuntime rt(/*manualBackground=*/true);
  auto gate = std::make_shared<StringGate>();
  HeldOperation held;
  const std::string key = "dictionary-sync";
  auto first = spawnOnMain([&]() -> Task<int> {
    auto op = held.make();
    co_return co_await runRetainedOperation(gate, key, 10.0, [] { return SyncTimeout(); }, op);
  });
  rt.advance(10s);
  ASSERT_TRUE(first.isDone());
  EXPECT_THROW(first.get(), SyncTimeout);
  EXPECT_TRUE(*held.sawCancel == false);  // still running; asked to stop once it looks
  EXPECT_TRUE(gate->isReserved(key));

  // A second attempt is refused at once, not queued, and does not disturb the first.
  HeldOperation second;
  auto refused = spawnOnMain([&]() -> Task<int> {
    auto op = second.make();
    co_return co_await runRetainedOperation(gate, key, 10.0, [] { return SyncTimeout(); }, op);
  });
  rt.runUntilIdle();
  ASSERT_TRUE(refused.isDone());
  try {
    refused.get();
    FAIL();
  } catch (const RetainedOperationInFlightError& e) {
    EXPECT_EQ(e.keyDescription(), key);
    EXPECT_STREQ(e.what(), "A previous operation for 'dictionary-sync' is still finishing. Retry after it exits.");
  }
  EXPECT_EQ(*second.calls, 0);
  // Another key on the same gate is not blocked.
  EXPECT_EQ(rt.run([&]() -> Task<int> {
              co_return co_await runRetainedOperation(gate, std::string("settings-sync"), 1.0,
                                                      [] { return SyncTimeout(); }, [] { return immediate(3); });
            }),
            3);

  held.finish(1);
  rt.runUntilIdle();
  EXPECT_TRUE(*held.sawCancel);  // the abandoned operation had been cancelled
  EXPECT_FALSE(gate->isReserved(key));
  EXPECT_EQ(rt.run([&]() -> Task<int> {
              co_return co_await runRetainedOperation(gate, key, 1.0, [] { return SyncTimeout(); },
                                                      [] { return immediate(4); });
            }),
            4);
}

TEST(RunRetainedOperation, OperationErrorReleasesTheKeyAndReachesTheCaller) {
  TestRuntime rt(/*manualBackground=*/true);
  auto gate = std::make_shared<RetainedAsyncOperationGate<int>>();
  auto failing = []() -> Task<int> { throw std::domain_error("backend said no"); co_return 0; };
  EXPECT_THROW(rt.run([&]() -> Task<int> {
                 co_return co_await runRetainedOperation(gate, 0, 0.7, [] { return SyncTimeout(); }, failing);
               }),
               std::domain_error);
  EXPECT_FALSE(gate->isReserved(0));
}

TEST(RunRetainedOperation, CancelledCallerRegistersNothingOrGetsCancellationAfterSuccess) {
  TestRuntime rt(/*manualBackground=*/true);
  auto gate = std::make_shared<StringGate>();
  int calls = 0;
  auto op = [&calls]() -> Task<int> {
    ++calls;
    co_return 8;
  };

  // Cancelled before it starts: nothing registered, nothing run.
  auto early = spawnOnMain([&]() -> Task<int> {
    while (!isCancelled()) co_await yieldNow();
    co_return co_await runRetainedOperation(gate, std::string("k"), 1.0, [] { return SyncTimeout(); }, op);
  });
  rt.main()->runOne();
  early.cancel();
  rt.runUntilIdle();
  EXPECT_THROW(early.get(), CancellationError);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(gate->isReserved("k"));

  // Cancelled after the race returned a value, before the caller continues:
  // the key is released and the caller gets the cancellation error.
  auto late = spawnBackground([&]() -> Task<int> {
    co_return co_await runRetainedOperation(gate, std::string("k"), 1.0, [] { return SyncTimeout(); }, op);
  });
  rt.background()->runOne();         // the caller reserves, starts the physical task and the watcher
  rt.main()->runUntilIdle();         // the race starts and waits
  rt.background()->runUntilIdle();   // the physical operation ends; the watcher reports it
  rt.main()->runUntilIdle();         // the race settles; the caller's continuation is queued
  ASSERT_FALSE(late.isDone());
  late.cancel();
  rt.runUntilIdle();
  EXPECT_EQ(calls, 1);
  EXPECT_THROW(late.get(), CancellationError);
  EXPECT_FALSE(gate->isReserved("k"));
}

TEST(RunRetainedOperation, CallerCancelledDuringTheRaceDetachesAndTheGateMayGoFirst) {
  TestRuntime rt(/*manualBackground=*/true);
  auto gate = std::make_shared<StringGate>();
  std::weak_ptr<StringGate> weak = gate;
  HeldOperation held;
  auto h = spawnOnMain([g = gate, &held]() -> Task<int> {
    auto op = held.make();
    co_return co_await runRetainedOperation(g, std::string("backend-auth-sync"), 10.0,
                                            [] { return SyncTimeout(); }, op);
  });
  rt.runUntilIdle();
  h.cancel();
  rt.runUntilIdle();
  EXPECT_THROW(h.get(), CancellationError);
  EXPECT_TRUE(gate->isReserved("backend-auth-sync"));
  // The owner drops its gate while the abandoned operation still runs: the
  // watcher holds it weakly and must neither keep it nor touch it.
  gate.reset();
  h = TaskHandle<int>();
  EXPECT_TRUE(weak.expired());
  held.finish(0);
  rt.runUntilIdle();
  EXPECT_TRUE(*held.sawCancel);
}

TEST(RunRetainedOperation, BusyKeyOfAnotherKindIsDescribedByItsOwnText) {
  TestRuntime rt(/*manualBackground=*/true);
  auto gate = std::make_shared<RetainedAsyncOperationGate<Lane>>();
  ASSERT_TRUE(gate->reserve(Lane::appKitPasteboard, RetainedOperationID::make(), [] {}));
  int calls = 0;
  auto op = [&calls]() -> Task<int> {
    ++calls;
    co_return 1;
  };
  try {
    rt.run([&]() -> Task<int> {
      co_return co_await runRetainedOperation(gate, Lane::appKitPasteboard, 1.0, [] { return SyncTimeout(); }, op);
    });
    FAIL();
  } catch (const RetainedOperationInFlightError& e) {
    EXPECT_EQ(e.keyDescription(), "appKitPasteboard");
  }
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(gate->isReserved(Lane::appKitPasteboard));
}

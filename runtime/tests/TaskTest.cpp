#include "runtime/Task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "runtime/SyncWait.h"
#include "runtime/TestRuntime.h"
#include "runtime/ThreadPool.h"

using namespace zorel::runtime;

namespace {

Task<int> answer() { co_return 42; }

Task<int> failing(std::string why) {
  throw std::runtime_error(why);
  co_return 0;
}

Task<int> addOne(Task<int> inner) { co_return co_await inner + 1; }

// Counts live instances, to see frames being destroyed.
struct Tracked {
  explicit Tracked(std::shared_ptr<int> c) : count(std::move(c)) { ++*count; }
  Tracked(const Tracked& o) : count(o.count) { ++*count; }
  ~Tracked() { --*count; }
  std::shared_ptr<int> count;
};

Task<void> holdTracked(Tracked t, bool* ran) {
  (void)t;
  *ran = true;
  co_return;
}

}  // namespace

TEST(Task, ValuesAndErrorsCrossNestedAwaits) {
  TestRuntime rt;
  EXPECT_EQ(rt.run([]() -> Task<int> { co_return co_await addOne(addOne(answer())); }), 44);
  try {
    rt.run([]() -> Task<int> { co_return co_await addOne(addOne(failing("deep"))); });
    FAIL() << "expected the inner error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "deep");
  }
  // A caught error leaves the awaiting task usable.
  EXPECT_EQ(rt.run([]() -> Task<int> {
              int recovered = 0;
              try {
                co_await failing("x");
              } catch (const std::runtime_error&) {
                recovered = 1;
              }
              co_return recovered + co_await answer();
            }),
            43);
}

TEST(Task, IsLazyAndAnUnstartedTaskIsDestroyedUnrun) {
  auto count = std::make_shared<int>(0);
  bool ran = false;
  {
    Task<void> t = holdTracked(Tracked(count), &ran);
    EXPECT_EQ(*count, 1);  // the parameter lives in the frame
    EXPECT_FALSE(ran);
  }
  EXPECT_FALSE(ran);
  EXPECT_EQ(*count, 0);
}

TEST(Task, CallerContinuesOnItsOwnExecutorAfterCalleeSwitched) {
  TestRuntime rt;
  auto pool = std::make_shared<ThreadPool>(2);
  auto h = spawnOnMain([pool]() -> Task<bool> {
    auto onPool = [pool]() -> Task<std::thread::id> {
      co_await switchTo(pool);
      co_return std::this_thread::get_id();
    };
    std::thread::id poolThread = co_await onPool();
    const bool back = isOnMainActor() && std::this_thread::get_id() != poolThread;
    co_return back;
  });
  for (int i = 0; i < 2000 && !h.isDone(); ++i) {
    rt.runUntilIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(h.isDone());
  EXPECT_TRUE(h.get());
}

TEST(Task, ErrorThrownOnAnotherExecutorReachesTheCaller) {
  auto pool = std::make_shared<ThreadPool>(2);
  auto serial = std::make_shared<ThreadPool>(1);
  std::string caught = syncWait(
      [pool]() -> Task<std::string> {
        auto thrower = [pool]() -> Task<int> {
          co_await switchTo(pool);
          throw std::invalid_argument("from pool");
        };
        try {
          co_await thrower();
        } catch (const std::invalid_argument& e) {
          co_return std::string(e.what());
        }
        co_return std::string();
      },
      serial);
  EXPECT_EQ(caught, "from pool");
}

TEST(Task, SpawnedTaskRunsToItsEndWhenTheHandleIsDropped) {
  TestRuntime rt;
  auto count = std::make_shared<int>(0);
  auto finished = std::make_shared<bool>(false);
  {
    Tracked t(count);
    (void)spawnOnMain([t, finished]() -> Task<void> {
      co_await yieldNow();
      co_await yieldNow();
      *finished = true;
    });
  }
  EXPECT_EQ(*count, 1);  // the lambda (and its capture) is kept by the task
  rt.runUntilIdle();
  EXPECT_TRUE(*finished);
  EXPECT_EQ(*count, 0);  // and released with the frame when it ended
}

TEST(TaskHandle, CanBeAwaitedManyTimesAndRethrowsForEveryAwaiter) {
  TestRuntime rt;
  auto value = spawnOnMain([]() -> Task<int> {
    co_await yieldNow();
    co_return 5;
  });
  auto error = spawnOnMain([]() -> Task<int> {
    co_await yieldNow();
    throw std::runtime_error("bad");
  });
  EXPECT_FALSE(value.isDone());
  EXPECT_THROW(value.get(), std::logic_error);  // not ended yet
  int sum = rt.run([value]() -> Task<int> { co_return co_await value + co_await value; });
  EXPECT_EQ(sum, 10);
  EXPECT_EQ(value.get(), 5);
  for (int i = 0; i < 2; ++i) {
    EXPECT_THROW(rt.run([error]() -> Task<int> { co_return co_await error; }), std::runtime_error);
  }
  EXPECT_NE(error.error(), nullptr);
  EXPECT_EQ(value.error(), nullptr);
}

TEST(TaskHandle, WaitersOnOtherThreadsAllWake) {
  auto gate = std::make_shared<std::atomic<bool>>(false);
  auto slow = spawnBackground([gate]() -> Task<int> {
    while (!gate->load()) co_await yieldNow();
    co_return 9;
  });
  std::vector<std::thread> threads;
  std::atomic<int> sum{0};
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] { sum += syncWait([slow]() -> Task<int> { co_return co_await slow; }); });
  }
  gate->store(true);
  for (auto& t : threads) t.join();
  EXPECT_EQ(sum.load(), 36);
}

TEST(Cancellation, ReachesAwaitedCoroutinesButNotSpawnedTasks) {
  TestRuntime rt;
  auto childSawCancel = std::make_shared<bool>(false);
  auto spawnedSawCancel = std::make_shared<bool>(true);
  auto release = std::make_shared<bool>(false);
  auto spawned = std::make_shared<TaskHandle<void>>();

  auto parent = spawnOnMain([=]() -> Task<void> {
    *spawned = spawnOnMain([=]() -> Task<void> {
      while (!*release) co_await yieldNow();
      *spawnedSawCancel = isCancelled();
    });
    auto child = [=]() -> Task<void> {
      while (!*release) co_await yieldNow();
      *childSawCancel = isCancelled();
      checkCancellation();
    };
    co_await child();
  });
  rt.main()->runOne();
  parent.cancel();
  EXPECT_TRUE(parent.isCancelled());
  *release = true;
  rt.runUntilIdle();
  ASSERT_TRUE(parent.isDone());
  EXPECT_THROW(parent.get(), CancellationError);
  EXPECT_TRUE(*childSawCancel);
  ASSERT_TRUE(spawned->isDone());
  EXPECT_FALSE(*spawnedSawCancel);
  EXPECT_FALSE(spawned->isCancelled());
}

TEST(Cancellation, HandlerRunsOnceAndAtOnceWhenAlreadyCancelled) {
  TestRuntime rt;
  auto calls = std::make_shared<int>(0);
  auto h = spawnOnMain([calls]() -> Task<int> {
    auto reg = onTaskCancelled([calls] { ++*calls; });
    while (!isCancelled()) co_await yieldNow();
    auto late = onTaskCancelled([calls] { *calls += 10; });  // runs inside this call
    co_return *calls;
  });
  rt.main()->runOne();
  h.cancel();
  h.cancel();
  rt.runUntilIdle();
  EXPECT_EQ(h.get(), 11);
}

TEST(Cancellation, OutsideAnyTaskNothingIsCancelled) {
  EXPECT_FALSE(isCancelled());
  EXPECT_NO_THROW(checkCancellation());
  EXPECT_FALSE(currentStopToken().stop_requested());
}

TEST(Spawn, InheritsPriorityButDetachedInheritsNothing) {
  TestRuntime rt(/*manualBackground=*/true);
  auto seen = rt.run([]() -> Task<std::pair<TaskPriority, TaskPriority>> {
    auto inherited = spawnBackground([]() -> Task<TaskPriority> { co_return currentContextRaw()->priority(); });
    auto detached = spawnDetached([]() -> Task<TaskPriority> { co_return currentContextRaw()->priority(); });
    TaskPriority a = co_await inherited;
    TaskPriority b = co_await detached;
    co_return std::make_pair(a, b);
  });
  EXPECT_EQ(seen.first, TaskPriority::medium);
  auto viaUtility = spawn(rt.main(), []() -> Task<TaskPriority> {
    auto inner = spawnBackground([]() -> Task<TaskPriority> { co_return currentContextRaw()->priority(); });
    auto detached = spawnDetached([]() -> Task<TaskPriority> { co_return currentContextRaw()->priority(); });
    TaskPriority d = co_await detached;
    EXPECT_EQ(d, TaskPriority::medium);
    co_return co_await inner;
  }, TaskPriority::utility);
  rt.runUntilIdle();
  EXPECT_EQ(viaUtility.get(), TaskPriority::utility);
}

TEST(SyncWait, RunsOnThePoolAndRefusesTheMainActor) {
  EXPECT_EQ(syncWait(answer()), 42);
  EXPECT_THROW(syncWait(failing("sync")), std::runtime_error);
  TestRuntime rt;
  auto h = spawnOnMain([]() -> Task<bool> {
    try {
      syncWait(answer());
    } catch (const std::logic_error&) {
      co_return true;
    }
    co_return false;
  });
  rt.runUntilIdle();
  EXPECT_TRUE(h.get());
}

TEST(SwitchTo, YieldLetsQueuedWorkRunFirst) {
  TestRuntime rt;
  std::vector<int> order;
  (void)spawnOnMain([&order]() -> Task<void> {
    order.push_back(1);
    co_await yieldNow();
    order.push_back(3);
  });
  (void)spawnOnMain([&order]() -> Task<void> {
    order.push_back(2);
    co_return;
  });
  rt.runUntilIdle();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

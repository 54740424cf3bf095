#include "runtime/AsyncMutex.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/log/RecordingLogSink.h"
#include "runtime/SyncWait.h"
#include "runtime/TestRuntime.h"
#include "runtime/ThreadPool.h"

using namespace zorel;
using namespace zorel::runtime;

namespace {
// Locks, records its name, and keeps the lock until the test unlocks.
TaskHandle<void> lockAndRecord(AsyncMutex& m, std::vector<std::string>& order, std::string name) {
  return spawnOnMain([&m, &order, name]() -> Task<void> {
    co_await m.lock();
    order.push_back(name);
  });
}
}  // namespace

TEST(AsyncMutex, WaitersGetTheLockInArrivalOrderAndTheLastUnlockFreesIt) {
  TestRuntime rt;
  AsyncMutex m;
  std::vector<std::string> order;
  lockAndRecord(m, order, "holder");
  rt.runUntilIdle();
  for (const char* name : {"A", "B", "C"}) lockAndRecord(m, order, name);
  rt.runUntilIdle();
  EXPECT_EQ(order, (std::vector<std::string>{"holder"}));
  EXPECT_EQ(m.pendingWaiters(), 3u);
  for (const char* expected : {"A", "B", "C"}) {
    m.unlock();
    EXPECT_TRUE(m.isLocked());  // handed over, never free in between
    rt.runUntilIdle();
    EXPECT_EQ(order.back(), expected);
  }
  m.unlock();
  EXPECT_FALSE(m.isLocked());
  EXPECT_EQ(m.waiterListLength(), 0u);
  EXPECT_EQ(m.waitersHeadIndex(), 0);
}

TEST(AsyncMutex, ServedWaitersAreDroppedInOneStepOnceTheyAreManyAndHalfTheList) {
  struct Row {
    int waiters;
    int firstCompactionAt;  // hand-over number
  };
  for (Row r : {Row{40, 33}, Row{100, 50}}) {
    TestRuntime rt;
    AsyncMutex m;
    std::vector<std::string> order;
    lockAndRecord(m, order, "holder");
    for (int i = 0; i < r.waiters; ++i) lockAndRecord(m, order, std::to_string(i));
    rt.runUntilIdle();
    ASSERT_EQ(m.waiterListLength(), static_cast<size_t>(r.waiters));
    for (int n = 1; n < r.firstCompactionAt; ++n) {
      m.unlock();
      ASSERT_EQ(m.waitersHeadIndex(), n) << r.waiters;
      ASSERT_EQ(m.waiterListLength(), static_cast<size_t>(r.waiters));
    }
    m.unlock();
    EXPECT_EQ(m.waitersHeadIndex(), 0);
    EXPECT_EQ(m.waiterListLength(), static_cast<size_t>(r.waiters - r.firstCompactionAt));
    rt.runUntilIdle();
    // Order survives the compaction.
    for (int i = 0; i < r.firstCompactionAt; ++i) EXPECT_EQ(order[1 + i], std::to_string(i));
    while (m.isLocked()) m.unlock();
    rt.runUntilIdle();
    ASSERT_EQ(order.size(), static_cast<size_t>(r.waiters + 1));
    EXPECT_EQ(order.back(), std::to_string(r.waiters - 1));
  }
}

TEST(AsyncMutex, UnlockOfAFreeMutexLogsAWarningAndChangesNothing) {
  auto sink = std::make_shared<platform::RecordingLogSink>();
  platform::ScopedProcessLogSink scope(sink);
  AsyncMutex m;
  m.unlock();
  EXPECT_FALSE(m.isLocked());
  auto records = sink->records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].message, "AsyncMutex warning: unlock() called when not locked; ignoring");
}

TEST(AsyncMutex, AWaitingLockIsNotInterruptedByCancellation) {
  TestRuntime rt;
  AsyncMutex m;
  std::vector<std::string> order;
  lockAndRecord(m, order, "holder");
  auto waiter = lockAndRecord(m, order, "cancelled waiter");
  rt.runUntilIdle();
  waiter.cancel();
  rt.runUntilIdle();
  EXPECT_FALSE(waiter.isDone());
  m.unlock();
  rt.runUntilIdle();
  ASSERT_TRUE(waiter.isDone());
  EXPECT_NO_THROW(waiter.get());
  EXPECT_EQ(order.back(), "cancelled waiter");
  m.unlock();
}

TEST(AsyncMutex, HoldersThatSuspendNeverInterleaveAcrossThreads) {
  auto pool = std::make_shared<ThreadPool>(4);
  AsyncMutex m;
  long counter = 0;  // guarded by m
  int inside = 0;    // guarded by m
  int overlaps = 0;  // guarded by m
  std::vector<TaskHandle<void>> tasks;
  for (int i = 0; i < 400; ++i) {
    tasks.push_back(spawn(pool, [&]() -> Task<void> {
      auto held = co_await m.scopedLock();
      if (++inside != 1) ++overlaps;
      long read = counter;
      co_await yieldNow();  // suspends while holding the lock
      counter = read + 1;
      --inside;
    }));
  }
  for (auto& t : tasks) t.waitBlocking();
  EXPECT_EQ(counter, 400);
  EXPECT_EQ(overlaps, 0);
  EXPECT_FALSE(m.isLocked());
}

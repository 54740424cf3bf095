#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "runtime/ManualExecutor.h"
#include "runtime/SerialExecutor.h"
#include "runtime/ThreadPool.h"
#include "runtime/TimerService.h"

using namespace zorel::runtime;
using namespace std::chrono_literals;

TEST(ThreadPool, RunsEveryJobPostedFromManyThreadsAndDrainsOnDestruction) {
  std::atomic<int> ran{0};
  {
    auto pool = std::make_shared<ThreadPool>(4);
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t) {
      posters.emplace_back([&, pool] {
        for (int i = 0; i < 2500; ++i) pool->post([&] { ++ran; });
      });
    }
    for (auto& p : posters) p.join();
  }
  EXPECT_EQ(ran.load(), 10000);
}

TEST(ThreadPool, MarksItsWorkersAsRunningIt) {
  auto pool = std::make_shared<ThreadPool>(1);
  std::atomic<int> state{0};
  pool->post([&] { state = pool->isCurrent() && currentExecutor() == pool ? 1 : 2; });
  while (state == 0) std::this_thread::yield();
  EXPECT_EQ(state.load(), 1);
  EXPECT_FALSE(pool->isCurrent());
  EXPECT_EQ(currentExecutorRaw(), nullptr);
}

TEST(SerialExecutor, NeverOverlapsAndKeepsPostingOrder) {
  auto pool = std::make_shared<ThreadPool>(4);
  auto serial = std::make_shared<SerialExecutor>(pool, "test.serial");
  std::atomic<int> inside{0};
  std::atomic<int> maxInside{0};
  std::vector<int> order;  // touched only by serial jobs
  std::atomic<int> done{0};
  for (int i = 0; i < 1000; ++i) {
    serial->post([&, i] {
      int now = ++inside;
      int prev = maxInside.load();
      while (now > prev && !maxInside.compare_exchange_weak(prev, now)) {
      }
      EXPECT_TRUE(serial->isCurrent());
      order.push_back(i);
      --inside;
      ++done;
    });
  }
  while (done < 1000) std::this_thread::yield();
  EXPECT_EQ(maxInside.load(), 1);
  ASSERT_EQ(order.size(), 1000u);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(order[i], i);
}

TEST(SerialExecutor, QueuedJobsRunAfterTheLastOutsideReferenceIsDropped) {
  auto pool = std::make_shared<ThreadPool>(2);
  std::atomic<int> ran{0};
  {
    auto serial = std::make_shared<SerialExecutor>(pool);
    for (int i = 0; i < 100; ++i) serial->post([&] { ++ran; });
  }
  while (ran < 100) std::this_thread::yield();
  EXPECT_EQ(ran.load(), 100);
}

TEST(ManualExecutor, RunsOnlyWhenPumpedInOrderIncludingWorkPostedWhileRunning) {
  auto ex = std::make_shared<ManualExecutor>();
  std::vector<int> order;
  ex->post([&] {
    order.push_back(1);
    ex->post([&] { order.push_back(3); });
  });
  ex->post([&] { order.push_back(2); });
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(ex->pending(), 2u);
  EXPECT_EQ(ex->runUntilIdle(), 3u);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(ex->runOne());
}

TEST(TimerService, SaturatingAddNeverOverflows) {
  const auto now = Clock::now();
  EXPECT_EQ(saturatingAdd(now, std::chrono::nanoseconds::max()), Clock::time_point::max());
  EXPECT_EQ(saturatingAdd(now, -5s), now);
  EXPECT_EQ(saturatingAdd(now, 5s), now + 5s);
}

// Concurrency stress for the runtime: meant to run under ThreadSanitizer and
// AddressSanitizer as well as in the plain build. Each case is bounded to a
// few thousand short tasks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "runtime/Continuation.h"
#include "runtime/SerialExecutor.h"
#include "runtime/Sleep.h"
#include "runtime/SyncWait.h"
#include "runtime/Task.h"
#include "runtime/ThreadPool.h"

using namespace zorel::runtime;
using namespace std::chrono_literals;

namespace {
Task<int> leaf(int v, std::shared_ptr<Executor> hop) {
  co_await switchTo(hop);
  co_return v;
}
}  // namespace

TEST(RuntimeRace, ManyTasksHoppingBetweenPoolAndActorsAllFinishWithTheRightValues) {
  auto pool = std::make_shared<ThreadPool>(4);
  auto actorA = std::make_shared<SerialExecutor>(pool, "a");
  auto actorB = std::make_shared<SerialExecutor>(pool, "b");
  constexpr int kTasks = 2000;
  std::vector<TaskHandle<int>> handles;
  handles.reserve(kTasks);
  for (int i = 0; i < kTasks; ++i) {
    handles.push_back(spawn(pool, [=]() -> Task<int> {
      int a = co_await leaf(i, actorA);
      int b = co_await leaf(1, actorB);
      co_await yieldNow();
      co_return a + b;
    }));
  }
  long long sum = 0;
  for (auto& h : handles) {
    h.waitBlocking();
    sum += h.get();
  }
  EXPECT_EQ(sum, static_cast<long long>(kTasks) * (kTasks - 1) / 2 + kTasks);
}

TEST(RuntimeRace, CancellationRacingSleepEndsEveryTaskExactlyOnce) {
  constexpr int kTasks = 1000;
  std::atomic<int> slept{0};
  std::atomic<int> cancelled{0};
  std::vector<TaskHandle<void>> handles;
  std::mt19937 rng(7);
  for (int i = 0; i < kTasks; ++i) {
    auto d = std::chrono::microseconds(rng() % 800);
    handles.push_back(spawnBackground([d, &slept, &cancelled]() -> Task<void> {
      try {
        co_await sleepFor(d);
        ++slept;
      } catch (const CancellationError&) {
        ++cancelled;
      }
    }));
  }
  std::thread canceller([&] {
    for (int i = 0; i < kTasks; i += 2) {
      handles[i].cancel();
      if (i % 64 == 0) std::this_thread::sleep_for(50us);
    }
  });
  canceller.join();
  for (auto& h : handles) h.waitBlocking();
  EXPECT_EQ(slept + cancelled, kTasks);
  EXPECT_GE(slept.load(), kTasks / 2);  // the odd ones were never cancelled
}

TEST(RuntimeRace, DroppedHandlesStillRunToTheEnd) {
  constexpr int kTasks = 1000;
  auto finished = std::make_shared<std::atomic<int>>(0);
  for (int i = 0; i < kTasks; ++i) {
    (void)spawnBackground([finished]() -> Task<void> {
      co_await yieldNow();
      co_await sleepFor(std::chrono::microseconds(50));
      ++*finished;
    });
  }
  for (int i = 0; i < 5000 && finished->load() < kTasks; ++i) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(finished->load(), kTasks);
}

TEST(RuntimeRace, CancellationHandlerAndCallbackRaceToResumeOneContinuation) {
  // The usual bridge: a callback and a cancellation handler both try to resume
  // the same continuation; exactly one wins and the task ends once.
  constexpr int kRounds = 500;
  std::atomic<int> values{0};
  std::atomic<int> cancels{0};
  for (int round = 0; round < kRounds; ++round) {
    std::atomic<bool> go{false};
    std::atomic<bool> started{false};
    std::vector<std::thread> threads;  // written by the task before `started`
    auto h = spawnBackground([&]() -> Task<void> {
      try {
        std::shared_ptr<CancellationRegistration> reg;
        co_await withContinuation<int>([&](Continuation<int> c) {
          reg = std::make_shared<CancellationRegistration>(onTaskCancelled([c] {
            if (!c.isResumed()) {
              try {
                c.resumeThrowing(CancellationError());
              } catch (const std::logic_error&) {
              }
            }
          }));
          threads.emplace_back([c, &go] {
            while (!go) std::this_thread::yield();
            try {
              c.resume(1);
            } catch (const std::logic_error&) {
            }
          });
          started = true;
        });
        ++values;
      } catch (const CancellationError&) {
        ++cancels;
      }
    });
    while (!started) std::this_thread::yield();
    go = true;
    h.cancel();
    h.waitBlocking();
    for (auto& t : threads) t.join();
  }
  EXPECT_EQ(values + cancels, kRounds);
}

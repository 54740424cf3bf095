// Test executor: post() only queues; the test runs the queued jobs on its own
// thread with runOne() / runUntilIdle(). Install it as the main actor in tests
// that need no Qt (see TestRuntime in runtime/TestRuntime.h).
//
//   auto main = std::make_shared<ManualExecutor>();
//   auto h = spawn(main, work());
//   main->runUntilIdle();
//   EXPECT_TRUE(h.isDone());
//
// post() is thread-safe, so background threads may post to it; the run calls
// must come from one thread at a time.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>

#include "runtime/Executor.h"

namespace zorel::runtime {

class ManualExecutor final : public Executor {
 public:
  void post(Job job) override;

  // Runs the oldest queued job; false when none was queued.
  bool runOne();
  // Runs jobs, including ones posted while running, until the queue is empty.
  // Returns how many ran.
  std::size_t runUntilIdle();
  std::size_t pending() const;

 private:
  mutable std::mutex mutex_;  // guards queue_
  std::deque<Job> queue_;
};

}  // namespace zorel::runtime

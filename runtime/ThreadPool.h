// A fixed set of worker threads sharing one FIFO queue: the background pool
// that unstructured background tasks and detached work run on.
//
//   auto pool = std::make_shared<ThreadPool>(4);
//   pool->post([] { crunch(); });
//
// Jobs run in posting order of dequeue but concurrently on the workers; use a
// SerialExecutor over the pool for one-at-a-time work. The destructor runs the
// jobs still queued, then joins the workers (so it must not be called from a
// worker). Thread-safe.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/Executor.h"

namespace zorel::runtime {

class ThreadPool final : public Executor {
 public:
  // threadCount 0 means one per hardware thread (at least 2).
  explicit ThreadPool(std::size_t threadCount = 0, std::string name = "zorel-pool");
  ~ThreadPool() override;

  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  void post(Job job) override;
  std::size_t threadCount() const { return workers_.size(); }

 private:
  void workerLoop();

  std::mutex mutex_;  // guards queue_ and stopping_
  std::condition_variable wake_;
  std::deque<Job> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace zorel::runtime

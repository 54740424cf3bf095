// A fixed set of worker threads sharing one FIFO queue: the background pool
// that unstructured background tasks and detached work run on.
//
//   auto pool = std::make_shared<ThreadPool>(4);
//   pool->post([] { crunch(); });
//
// Jobs start in posting order but run concurrently on the workers; use a
// SerialExecutor over the pool for one-at-a-time work. The destructor runs the
// jobs still queued, then joins the workers; when the last reference is
// dropped by a job running on the pool itself, that worker is released
// instead of joined. Thread-safe.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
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
  // Outlives the pool while a worker still runs (a pool destroyed by one of
  // its own jobs).
  struct Shared {
    std::mutex mutex;  // guards queue, stopping, destroyedBy
    std::condition_variable wake;
    std::deque<Job> queue;
    bool stopping = false;
    std::thread::id destroyedBy;  // the worker whose job destroyed the pool
  };
  static void workerLoop(ThreadPool* self, std::shared_ptr<Shared> shared);

  std::shared_ptr<Shared> shared_;
  std::vector<std::thread> workers_;
};

}  // namespace zorel::runtime

#include "runtime/ThreadPool.h"

#include <algorithm>
#include <pthread.h>

namespace zorel::runtime {

ThreadPool::ThreadPool(std::size_t threadCount, std::string name) {
  if (threadCount == 0) {
    threadCount = std::max<std::size_t>(2, std::thread::hardware_concurrency());
  }
  // Thread names are limited to 15 bytes by the kernel.
  if (name.size() > 15) name.resize(15);
  workers_.reserve(threadCount);
  for (std::size_t i = 0; i < threadCount; ++i) {
    workers_.emplace_back([this] { workerLoop(); });
    pthread_setname_np(workers_.back().native_handle(), name.c_str());
  }
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : workers_) t.join();
}

void ThreadPool::post(Job job) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void ThreadPool::workerLoop() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      // Queued work still runs while stopping, so nothing posted is lost.
      if (queue_.empty()) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    runJob(job);
  }
}

}  // namespace zorel::runtime

#include "runtime/ThreadPool.h"

#include <algorithm>
#include <pthread.h>

namespace zorel::runtime {

ThreadPool::ThreadPool(std::size_t threadCount, std::string name)
    : shared_(std::make_shared<Shared>()) {
  if (threadCount == 0) {
    threadCount = std::max<std::size_t>(2, std::thread::hardware_concurrency());
  }
  // Thread names are limited to 15 bytes by the kernel.
  if (name.size() > 15) name.resize(15);
  workers_.reserve(threadCount);
  for (std::size_t i = 0; i < threadCount; ++i) {
    workers_.emplace_back(&ThreadPool::workerLoop, this, shared_);
    pthread_setname_np(workers_.back().native_handle(), name.c_str());
  }
}

ThreadPool::~ThreadPool() {
  const auto self = std::this_thread::get_id();
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
    for (auto& t : workers_) {
      if (t.get_id() == self) shared_->destroyedBy = self;
    }
  }
  shared_->wake.notify_all();
  for (auto& t : workers_) {
    if (t.get_id() == self) {
      t.detach();  // returns from the job, sees destroyedBy and exits
    } else {
      t.join();
    }
  }
}

void ThreadPool::post(Job job) {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->queue.push_back(std::move(job));
  }
  shared_->wake.notify_one();
}

void ThreadPool::workerLoop(ThreadPool* self, std::shared_ptr<Shared> shared) {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(shared->mutex);
      shared->wake.wait(lock, [&] { return shared->stopping || !shared->queue.empty(); });
      // Queued work still runs while stopping, so nothing posted is lost.
      if (shared->queue.empty()) return;
      job = std::move(shared->queue.front());
      shared->queue.pop_front();
    }
    self->runJob(job);
    job = Job();
    std::lock_guard lock(shared->mutex);
    // The pool is gone: `self` must not be used again.
    if (shared->destroyedBy == std::this_thread::get_id()) return;
  }
}

}  // namespace zorel::runtime

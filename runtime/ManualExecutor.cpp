#include "runtime/ManualExecutor.h"

namespace zorel::runtime {

void ManualExecutor::post(Job job) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(job));
}

bool ManualExecutor::runOne() {
  Job job;
  {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return false;
    job = std::move(queue_.front());
    queue_.pop_front();
  }
  runJob(job);
  return true;
}

std::size_t ManualExecutor::runUntilIdle() {
  std::size_t count = 0;
  while (runOne()) ++count;
  return count;
}

std::size_t ManualExecutor::pending() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

}  // namespace zorel::runtime

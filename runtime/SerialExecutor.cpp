#include "runtime/SerialExecutor.h"

#include <utility>

namespace zorel::runtime {

SerialExecutor::SerialExecutor(std::shared_ptr<Executor> target, std::string label)
    : target_(std::move(target)), label_(std::move(label)) {}

void SerialExecutor::post(Job job) {
  bool schedule = false;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
    if (!scheduled_) {
      scheduled_ = true;
      schedule = true;
    }
  }
  if (schedule) {
    // The drain job owns a reference, so queued work outlives the last
    // outside reference to this executor.
    auto self = std::static_pointer_cast<SerialExecutor>(shared_from_this());
    target_->post([self] { self->drain(); });
  }
}

void SerialExecutor::drain() {
  // A bounded batch per turn keeps one busy actor from starving the target's
  // other work; the rest is re-posted behind it.
  constexpr int kBatch = 64;
  for (int i = 0; i < kBatch; ++i) {
    Job job;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) {
        scheduled_ = false;
        return;
      }
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    runJob(job);
  }
  bool more;
  {
    std::lock_guard lock(mutex_);
    more = !queue_.empty();
    if (!more) scheduled_ = false;
  }
  if (more) {
    auto self = std::static_pointer_cast<SerialExecutor>(shared_from_this());
    target_->post([self] { self->drain(); });
  }
}

}  // namespace zorel::runtime

#include "runtime/Task.h"

namespace zorel::runtime::detail {

void resumeOn(std::shared_ptr<Executor> executor, std::coroutine_handle<> h,
              std::shared_ptr<TaskContext> ctx) {
  if (!executor) executor = backgroundExecutor();
  executor->post([h, ctx = std::move(ctx)] {
    ContextScope scope(ctx.get());
    h.resume();
  });
}

void Suspension::prepare(std::coroutine_handle<> h) {
  std::lock_guard lock(mutex_);
  handle_ = h;
  executor_ = currentExecutor();
  ctx_ = currentContext();
}

bool Suspension::arm() {
  std::lock_guard lock(mutex_);
  if (delivered_) return false;
  armed_ = true;
  return true;
}

bool Suspension::claim() {
  std::lock_guard lock(mutex_);
  if (claimed_) return false;
  claimed_ = true;
  return true;
}

bool Suspension::claimed() const {
  std::lock_guard lock(mutex_);
  return claimed_;
}

void Suspension::deliver() {
  std::shared_ptr<Executor> executor;
  std::shared_ptr<TaskContext> ctx;
  std::coroutine_handle<> h;
  {
    std::lock_guard lock(mutex_);
    delivered_ = true;
    if (!armed_) return;  // the suspending side has not suspended: it continues inline
    executor = std::move(executor_);
    ctx = std::move(ctx_);
    h = handle_;
  }
  resumeOn(std::move(executor), h, std::move(ctx));
}

}  // namespace zorel::runtime::detail

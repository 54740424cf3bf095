#include "runtime/AsyncMutex.h"

#include "platform/log/UnifiedLog.h"

namespace zorel {

namespace {
const platform::Logger& mutexLog() {
  static const platform::Logger log("com.tolqa.zorel2", "AsyncMutex");
  return log;
}
}  // namespace

bool AsyncMutex::tryAcquire() {
  std::lock_guard lock(mutex_);
  if (isLocked_) return false;
  isLocked_ = true;
  return true;
}

bool AsyncMutex::LockAwaiter::await_suspend(std::coroutine_handle<> h) {
  auto waiter = std::make_shared<runtime::detail::Suspension>();
  waiter->prepare(h);
  {
    std::lock_guard lock(mutex_.mutex_);
    if (!mutex_.isLocked_) {
      // Freed between await_ready and here: take it without suspending.
      mutex_.isLocked_ = true;
      return false;
    }
    mutex_.waiters_.push_back(waiter);
  }
  return waiter->arm();
}

void AsyncMutex::unlock() {
  std::shared_ptr<runtime::detail::Suspension> next;
  {
    std::lock_guard lock(mutex_);
    if (!isLocked_) {
      mutexLog().notice("AsyncMutex warning: unlock() called when not locked; ignoring");
      return;
    }
    const auto length = static_cast<std::int64_t>(waiters_.size());
    if (waitersHeadIndex_ < length) {
      const std::int64_t index = waitersHeadIndex_;
      next = std::move(waiters_[static_cast<std::size_t>(index)]);
      waitersHeadIndex_ = index + 1;
      // Drop the served prefix in one step, and only once it is long (32+)
      // and at least half of the list, so hand-over stays O(1) amortised.
      if (index >= 32 && length <= 2 * waitersHeadIndex_) {
        waiters_.erase(waiters_.begin(), waiters_.begin() + waitersHeadIndex_);
        waitersHeadIndex_ = 0;
      }
      // isLocked_ stays set: the lock passes straight to the waiter.
    } else {
      isLocked_ = false;
      waiters_.clear();  // keeps its capacity for the next queue
      waitersHeadIndex_ = 0;
    }
  }
  if (next && next->claim()) next->deliver();
}

runtime::Task<AsyncMutex::Guard> AsyncMutex::scopedLock() {
  co_await lock();
  co_return Guard(this);
}

bool AsyncMutex::isLocked() const {
  std::lock_guard lock(mutex_);
  return isLocked_;
}

std::size_t AsyncMutex::waiterListLength() const {
  std::lock_guard lock(mutex_);
  return waiters_.size();
}

std::int64_t AsyncMutex::waitersHeadIndex() const {
  std::lock_guard lock(mutex_);
  return waitersHeadIndex_;
}

std::size_t AsyncMutex::pendingWaiters() const {
  std::lock_guard lock(mutex_);
  return waiters_.size() - static_cast<std::size_t>(waitersHeadIndex_);
}

}  // namespace zorel

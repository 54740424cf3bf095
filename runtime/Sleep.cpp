#include "runtime/Sleep.h"

#include <atomic>
#include <limits>
#include <optional>

#include "runtime/Runtime.h"
#include "runtime/Task.h"

namespace zorel::runtime {

namespace detail {

struct SleepState {
  Suspension suspension;
  // Written by whoever claims the suspension, before it delivers.
  std::atomic<bool> cancelled{false};
  std::shared_ptr<TimerService> timers;
  TimerService::TimerId timerId = 0;
  std::optional<CancellationRegistration> registration;
};

bool SleepAwaiter::await_ready() const { return isCancelled(); }

bool SleepAwaiter::await_suspend(std::coroutine_handle<> h) {
  if (duration_ <= std::chrono::nanoseconds::zero()) {
    // Nothing to wait for, but still give the executor a turn.
    resumeOn(currentExecutor(), h, currentContext());
    return true;
  }
  state_ = std::make_shared<SleepState>();
  state_->suspension.prepare(h);
  state_->timers = includingSuspend_ ? suspendAwareTimerService() : timerService();
  state_->timerId = state_->timers->schedule(duration_, [s = state_] {
    if (s->suspension.claim()) s->suspension.deliver();
  });
  // The handler needs no ownership: the sleeping frame keeps the state alive
  // until await_resume has unregistered it (which waits for a running one).
  SleepState* raw = state_.get();
  state_->registration.emplace(onTaskCancelled([raw] {
    if (raw->suspension.claim()) {
      raw->cancelled.store(true);
      raw->suspension.deliver();
    }
    raw->timers->cancel(raw->timerId);
  }));
  return state_->suspension.arm();
}

void SleepAwaiter::await_resume() {
  if (!state_) {
    // Either cancelled before sleeping (await_ready) or a zero-length sleep.
    if (duration_ > std::chrono::nanoseconds::zero()) checkCancellation();
    return;
  }
  state_->registration.reset();
  if (state_->cancelled.load()) throw CancellationError();
}

}  // namespace detail

namespace {
// Counts beyond the clock's range saturate.
std::chrono::nanoseconds clampedNanoseconds(std::uint64_t nanoseconds) {
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return nanoseconds >= kMax ? std::chrono::nanoseconds::max() : std::chrono::nanoseconds(nanoseconds);
}
}  // namespace

detail::SleepAwaiter sleepNanoseconds(std::uint64_t nanoseconds) {
  return detail::SleepAwaiter(clampedNanoseconds(nanoseconds));
}

detail::SleepAwaiter sleepNanosecondsIncludingSuspend(std::uint64_t nanoseconds) {
  return detail::SleepAwaiter(clampedNanoseconds(nanoseconds), /*includingSuspend=*/true);
}

}  // namespace zorel::runtime

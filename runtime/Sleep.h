// Cancellable sleep: suspends the current task for a duration without
// blocking its thread. Cancelling the task wakes it early and the sleep throws
// CancellationError; a task already cancelled throws at once.
//
//   co_await sleepFor(std::chrono::milliseconds(500));
//   co_await sleepNanoseconds(deadlineNanoseconds(seconds));
//   co_await sleepForIncludingSuspend(std::chrono::minutes(10));
//
// sleepFor and sleepNanoseconds count on the monotonic clock, which stands
// still while the system is suspended; the IncludingSuspend forms count on the
// boot clock, so time the machine spent asleep counts too (a wait for "ten
// minutes of the user's time" ends on the first wake-up after them).
//
// A zero or negative duration still suspends once (the task yields to its
// executor). The wake-up comes from the installed TimerService
// (timerService(), or suspendAwareTimerService(); one fake clock for both in
// tests) and the task continues on the executor it slept on.
//
// Thread-safety: acts on the calling task; its cancellation may come from any
// thread.
#pragma once

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <memory>

#include "runtime/Cancellation.h"

namespace zorel::runtime {

namespace detail {
struct SleepState;
class SleepAwaiter {
 public:
  explicit SleepAwaiter(std::chrono::nanoseconds duration, bool includingSuspend = false)
      : duration_(duration), includingSuspend_(includingSuspend) {}
  bool await_ready() const;
  bool await_suspend(std::coroutine_handle<> h);
  void await_resume();

 private:
  std::chrono::nanoseconds duration_;
  bool includingSuspend_;
  std::shared_ptr<SleepState> state_;
};
}  // namespace detail

[[nodiscard]] inline detail::SleepAwaiter sleepFor(std::chrono::nanoseconds duration) {
  return detail::SleepAwaiter(duration);
}
// Sleeps an unsigned nanosecond count; counts beyond what the clock can
// represent mean "until cancelled" in practice.
[[nodiscard]] detail::SleepAwaiter sleepNanoseconds(std::uint64_t nanoseconds);

// The same, counting time spent in system suspend.
[[nodiscard]] inline detail::SleepAwaiter sleepForIncludingSuspend(std::chrono::nanoseconds duration) {
  return detail::SleepAwaiter(duration, /*includingSuspend=*/true);
}
[[nodiscard]] detail::SleepAwaiter sleepNanosecondsIncludingSuspend(std::uint64_t nanoseconds);

}  // namespace zorel::runtime

// Cancellable sleep: suspends the current task for a duration without
// blocking its thread. Cancelling the task wakes it early and the sleep throws
// CancellationError; a task already cancelled throws at once.
//
//   co_await sleepFor(std::chrono::milliseconds(500));
//   co_await sleepNanoseconds(deadlineNanoseconds(seconds));
//
// A zero or negative duration still suspends once (the task yields to its
// executor). The wake-up comes from the installed TimerService (a fake clock
// in tests) and the task continues on the executor it slept on.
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
  explicit SleepAwaiter(std::chrono::nanoseconds duration) : duration_(duration) {}
  bool await_ready() const;
  bool await_suspend(std::coroutine_handle<> h);
  void await_resume();

 private:
  std::chrono::nanoseconds duration_;
  std::shared_ptr<SleepState> state_;
};
}  // namespace detail

[[nodiscard]] inline detail::SleepAwaiter sleepFor(std::chrono::nanoseconds duration) {
  return detail::SleepAwaiter(duration);
}
// Sleeps an unsigned nanosecond count; counts beyond what the clock can
// represent mean "until cancelled" in practice.
[[nodiscard]] detail::SleepAwaiter sleepNanoseconds(std::uint64_t nanoseconds);

}  // namespace zorel::runtime

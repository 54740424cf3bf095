// Cooperative cancellation. Cancelling a task only sets its flag and runs its
// cancellation handlers; the task's own code notices it at the next check or
// cancellable wait (sleepFor), which throw CancellationError, the one error
// kind cancellation raises everywhere.
//
//   co_await sleepFor(2s);          // throws CancellationError when cancelled
//   checkCancellation();            // throws when the current task is cancelled
//   if (isCancelled()) return;      // or check and stop quietly
//
// Thread-safety: all functions are thread-safe and act on the calling task.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <stop_token>

namespace zorel::runtime {

class CancellationError : public std::exception {
 public:
  const char* what() const noexcept override { return "CancellationError"; }
};

// Whether the task running on this thread has been cancelled.
bool isCancelled();
// Throws CancellationError when the current task has been cancelled.
void checkCancellation();
// The current task's stop token, for APIs that take std::stop_token (the
// speech package).
std::stop_token currentStopToken();

// Keeps a cancellation handler registered with one task while alive. The
// handler runs at most once, on the thread that cancels (immediately, on the
// registering thread, when the task is already cancelled). It must be short,
// thread-safe and only request things (post work, cancel other tasks).
// Destroying the registration waits for a handler running on another thread
// to return, so after destruction the handler no longer runs.
class CancellationRegistration {
 public:
  CancellationRegistration() = default;
  CancellationRegistration(std::stop_token token, std::function<void()> handler);
  CancellationRegistration(CancellationRegistration&&) noexcept = default;
  CancellationRegistration& operator=(CancellationRegistration&&) noexcept = default;
  ~CancellationRegistration() = default;

  void reset() { callback_.reset(); }

 private:
  std::unique_ptr<std::stop_callback<std::function<void()>>> callback_;
};

// Registers `handler` with the current task.
[[nodiscard]] CancellationRegistration onTaskCancelled(std::function<void()> handler);

}  // namespace zorel::runtime

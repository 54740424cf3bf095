// Bridges a callback-style API into an await. withContinuation<T>(start)
// suspends the current task and calls `start` with a Continuation<T>; the
// task continues when the continuation is resumed, with the value given or by
// throwing the error given.
//
//   int code = co_await withContinuation<int>([&](Continuation<int> c) {
//     process.onExit([c](int status) { c.resume(status); });
//   });
//
// A continuation must be resumed exactly once: a second resume throws
// std::logic_error and changes nothing. When every copy is dropped without a
// resume, the waiting task is resumed with BrokenContinuationError instead of
// hanging forever. resume() may be called from any thread, also from inside
// `start`; the task always continues on its own executor.
//
// With GCC 12 the `start` lambda, written inline in the co_await, must capture
// only references, pointers or plain values (see the note in runtime/Task.h);
// name it first when it needs to capture a shared pointer or a string.
//
// Thread-safety: all members are thread-safe.
#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "runtime/Task.h"

namespace zorel::runtime {

class BrokenContinuationError : public std::logic_error {
 public:
  BrokenContinuationError() : std::logic_error("continuation dropped without being resumed") {}
};

namespace detail {
template <class T>
struct ContinuationState {
  Suspension suspension;
  Result<T> result;  // written once, by the claiming resumer, before deliver()
};

// Held by every copy of a Continuation; the last copy to go resumes a
// waiter nobody resumed.
template <class T>
struct ContinuationToken {
  explicit ContinuationToken(std::shared_ptr<ContinuationState<T>> s) : state(std::move(s)) {}
  ~ContinuationToken() {
    if (state->suspension.claim()) {
      state->result.setError(std::make_exception_ptr(BrokenContinuationError()));
      state->suspension.deliver();
    }
  }
  std::shared_ptr<ContinuationState<T>> state;
};
}  // namespace detail

template <class T = void>
class Continuation {
 public:
  explicit Continuation(std::shared_ptr<detail::ContinuationToken<T>> token)
      : token_(std::move(token)) {}

  template <class U = T, class = std::enable_if_t<!std::is_void_v<U>>>
  void resume(U value) const {
    auto& s = *token_->state;
    claimOrThrow();
    s.result.setValue(std::move(value));
    s.suspension.deliver();
  }
  template <class U = T, class = std::enable_if_t<std::is_void_v<U>>>
  void resume() const {
    auto& s = *token_->state;
    claimOrThrow();
    s.result.setValue();
    s.suspension.deliver();
  }
  void resumeThrowing(std::exception_ptr error) const {
    auto& s = *token_->state;
    claimOrThrow();
    s.result.setError(std::move(error));
    s.suspension.deliver();
  }
  template <class E>
  void resumeThrowing(E error) const {
    resumeThrowing(std::make_exception_ptr(std::move(error)));
  }
  bool isResumed() const { return token_->state->suspension.claimed(); }

 private:
  void claimOrThrow() const {
    if (!token_->state->suspension.claim()) {
      throw std::logic_error("continuation resumed more than once");
    }
  }
  std::shared_ptr<detail::ContinuationToken<T>> token_;
};

namespace detail {
template <class T, class F>
class ContinuationAwaiter {
 public:
  explicit ContinuationAwaiter(F start) : start_(std::move(start)) {}
  bool await_ready() const noexcept { return false; }
  bool await_suspend(std::coroutine_handle<> h) {
    state_ = std::make_shared<ContinuationState<T>>();
    state_->suspension.prepare(h);
    {
      Continuation<T> c(std::make_shared<ContinuationToken<T>>(state_));
      start_(std::move(c));
    }
    // From here on another thread may resume the coroutine: touch nothing.
    return state_->suspension.arm();
  }
  T await_resume() { return state_->result.take(); }

 private:
  F start_;
  std::shared_ptr<ContinuationState<T>> state_;
};
}  // namespace detail

template <class T = void, class F>
[[nodiscard]] detail::ContinuationAwaiter<T, std::decay_t<F>> withContinuation(F&& start) {
  detail::requireSafeInAwait<F>();
  return detail::ContinuationAwaiter<T, std::decay_t<F>>(std::forward<F>(start));
}

}  // namespace zorel::runtime

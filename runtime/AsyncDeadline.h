// Races an asynchronous operation against a time budget.
//
//   // fails with the operation's error, the caller's time-out error, or
//   // CancellationError when the calling task is cancelled first
//   std::string text = co_await withDeadline(
//       0.7, [] { return PasteboardError::timedOut(); }, [&] { return readPasteboard(); });
//
//   // never fails: a time-out, a cancellation or an operation error all give timedOut
//   AsyncDeadlineOutcome<Image> shot = co_await withDeadlineOutcome(2.0, [&] { return capture(); });
//   if (shot.isCompleted()) show(shot.value());
//
// The first side to settle decides. The other is cancelled and never waited
// for: an operation that ignores cancellation runs to its end and its result is
// dropped. `operation` is a callable returning runtime::Task<T>; it is called
// exactly once and kept alive until its task ends. `timeoutError` is called at
// most once, on the main actor, and returns either a std::exception_ptr or an
// exception object to throw.
//
// With GCC 12, keep lambdas that capture objects with destructors (shared
// pointers, strings) out of the co_await expression: name them first (see
// runtime/Task.h).
//
// Threading: all bookkeeping (starting both sides, the time-out factory, the
// hand-over of the result) runs on the main actor, so a busy main thread
// delays every time-out. The operation's body may leave the main actor; it
// returns there to report. Callable from any task; the caller continues on
// its own executor.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "runtime/Cancellation.h"
#include "runtime/Continuation.h"
#include "runtime/Runtime.h"
#include "runtime/Sleep.h"
#include "runtime/Task.h"

namespace zorel {

// The sleep length of a deadline: 0 for budgets that are not finite, zero or
// negative; the largest unsigned 64-bit value from 2^64 / 10^9 seconds on;
// otherwise seconds x 10^9 truncated.
std::uint64_t deadlineNanoseconds(double seconds);

// The time-out error of withDeadlineOutcome.
class DeadlineReached : public std::exception {
 public:
  const char* what() const noexcept override { return "DeadlineReached"; }
};

template <class T>
class AsyncDeadlineOutcome {
 public:
  enum class Kind { completed, timedOut };

  static AsyncDeadlineOutcome completed(T value) { return AsyncDeadlineOutcome(std::move(value)); }
  static AsyncDeadlineOutcome timedOut() { return AsyncDeadlineOutcome(); }

  Kind kind() const { return value_ ? Kind::completed : Kind::timedOut; }
  bool isCompleted() const { return value_.has_value(); }
  // The value of a completed outcome (std::bad_optional_access otherwise).
  const T& value() const& { return value_.value(); }
  T&& value() && { return std::move(value_).value(); }

  bool operator==(const AsyncDeadlineOutcome&) const = default;

 private:
  AsyncDeadlineOutcome() = default;
  explicit AsyncDeadlineOutcome(T value) : value_(std::move(value)) {}
  std::optional<T> value_;
};

template <>
class AsyncDeadlineOutcome<void> {
 public:
  enum class Kind { completed, timedOut };

  static AsyncDeadlineOutcome completed() { return AsyncDeadlineOutcome(true); }
  static AsyncDeadlineOutcome timedOut() { return AsyncDeadlineOutcome(false); }

  Kind kind() const { return completed_ ? Kind::completed : Kind::timedOut; }
  bool isCompleted() const { return completed_; }

  bool operator==(const AsyncDeadlineOutcome&) const = default;

 private:
  explicit AsyncDeadlineOutcome(bool completed) : completed_(completed) {}
  bool completed_;
};

namespace detail {

// What one side of the race reports. `error` set: the operation failed or the
// deadline fired (then `timedOut` too); otherwise the operation's value.
template <class T>
struct DeadlineEvent {
  bool timedOut = false;
  std::exception_ptr error;
  std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
};

// The one-event channel of one race. Used only on the main actor, so it needs
// no lock; it is shared with both sides, which keep it alive after the caller
// has gone.
template <class T>
class DeadlineChannel : public std::enable_shared_from_this<DeadlineChannel<T>> {
 public:
  using Event = DeadlineEvent<T>;

  void setTermination(std::function<void()> callback) { termination_ = std::move(callback); }

  // Hands the event to the waiting reader, or keeps it if nobody waits and the
  // buffer is empty; dropped once finished or when the buffer is full.
  void post(Event event) {
    if (finished_) return;
    if (reader_) {
      auto reader = std::move(reader_);
      reader_ = nullptr;
      if (reader->suspension.claim()) {
        reader->result.setValue(std::optional<Event>(std::move(event)));
        reader->suspension.deliver();
      }
      return;
    }
    if (!buffer_) buffer_ = std::move(event);
  }

  void finish() {
    if (finished_) return;
    finished_ = true;
    wakeReaderEmpty();
    terminate();
  }

  // The reader's task was cancelled: end the channel without an event.
  void cancelReader() {
    if (finished_) return;
    finished_ = true;
    buffer_.reset();
    wakeReaderEmpty();
    terminate();
  }

  class ReadAwaiter {
   public:
    explicit ReadAwaiter(std::shared_ptr<DeadlineChannel> channel) : channel_(std::move(channel)) {}
    bool await_ready() const { return channel_->buffer_.has_value() || channel_->finished_; }
    bool await_suspend(std::coroutine_handle<> h) {
      state_ = std::make_shared<runtime::detail::ContinuationState<std::optional<Event>>>();
      state_->suspension.prepare(h);
      channel_->reader_ = state_;
      // Runs at once (synchronously, we are on the main actor) when the task
      // is already cancelled; later cancellations arrive from any thread and
      // hop to the main actor.
      std::weak_ptr<DeadlineChannel> weak = channel_;
      auto main = runtime::mainExecutor();
      registration_ = runtime::onTaskCancelled([weak, main] {
        auto cancelOnMain = [weak] {
          if (auto ch = weak.lock()) ch->cancelReader();
        };
        if (main->isCurrent()) {
          cancelOnMain();
        } else {
          main->post(cancelOnMain);
        }
      });
      return state_->suspension.arm();
    }
    std::optional<Event> await_resume() {
      registration_.reset();
      if (!state_) {
        // Ready without suspending: take the buffered event, if any.
        if (channel_->buffer_) {
          std::optional<Event> event = std::move(channel_->buffer_);
          channel_->buffer_.reset();
          return event;
        }
        return std::nullopt;
      }
      return state_->result.take();
    }

   private:
    std::shared_ptr<DeadlineChannel> channel_;
    std::shared_ptr<runtime::detail::ContinuationState<std::optional<Event>>> state_;
    runtime::CancellationRegistration registration_;
  };

  ReadAwaiter next() { return ReadAwaiter(this->shared_from_this()); }

 private:
  void wakeReaderEmpty() {
    if (!reader_) return;
    auto reader = std::move(reader_);
    reader_ = nullptr;
    if (reader->suspension.claim()) {
      reader->result.setValue(std::optional<Event>());
      reader->suspension.deliver();
    }
  }
  void terminate() {
    if (!termination_) return;
    auto callback = std::move(termination_);
    termination_ = nullptr;
    callback();
  }

  std::optional<Event> buffer_;
  bool finished_ = false;
  std::function<void()> termination_;
  std::shared_ptr<runtime::detail::ContinuationState<std::optional<Event>>> reader_;
};

template <class F>
std::exception_ptr makeTimeoutError(F& factory) {
  try {
    using R = std::invoke_result_t<F&>;
    if constexpr (std::is_same_v<std::decay_t<R>, std::exception_ptr>) {
      return factory();
    } else {
      return std::make_exception_ptr(factory());
    }
  } catch (...) {
    return std::current_exception();
  }
}

template <class T, class Op>
runtime::Task<DeadlineEvent<T>> settleOperation(Op& operation) {
  DeadlineEvent<T> event;
  try {
    runtime::Task<T> task = operation();
    if constexpr (std::is_void_v<T>) {
      co_await task;
      event.value = true;
    } else {
      T value = co_await task;
      event.value.emplace(std::move(value));
    }
  } catch (...) {
    event.error = std::current_exception();
  }
  co_return event;
}

template <class Op>
using DeadlineResult = typename std::invoke_result_t<std::decay_t<Op>&>::value_type;

}  // namespace detail

namespace detail {
template <class TimeoutFactory, class Op>
runtime::Task<DeadlineResult<Op>> withDeadlineImpl(double seconds, TimeoutFactory timeoutError,
                                                   Op operation) {
  using T = detail::DeadlineResult<Op>;
  using Channel = detail::DeadlineChannel<T>;
  using Event = detail::DeadlineEvent<T>;

  co_await runtime::onMainActor();
  // From here to the read below nothing suspends: both sides are queued
  // behind this turn of the main actor and cannot post before the
  // termination callback is in place.
  auto channel = std::make_shared<Channel>();

  auto operationTask =
      runtime::spawnOnMain([channel, op = std::move(operation)]() mutable -> runtime::Task<void> {
        Event event = co_await detail::settleOperation<T>(op);
        channel->post(std::move(event));
        channel->finish();
      });

  const std::uint64_t nanoseconds = deadlineNanoseconds(seconds);
  auto deadlineTask = runtime::spawnOnMain(
      [channel, nanoseconds, factory = std::move(timeoutError)]() mutable -> runtime::Task<void> {
        bool fired = true;
        try {
          co_await runtime::sleepNanoseconds(nanoseconds);
        } catch (const runtime::CancellationError&) {
          fired = false;
        }
        if (!fired) co_return;
        // Also reached when the sleep ran out just before the operation won:
        // this resumption was queued on the main actor ahead of the caller's,
        // so the caller is still waiting and whatever the factory refers to
        // is alive. The event is then dropped by the finished channel.
        Event event;
        event.timedOut = true;
        event.error = detail::makeTimeoutError(factory);
        channel->post(std::move(event));
        channel->finish();
      });

  channel->setTermination([operationTask, deadlineTask] {
    operationTask.cancel();
    deadlineTask.cancel();
  });

  std::optional<Event> event = co_await channel->next();
  if (!event) throw runtime::CancellationError();
  if (event->error) std::rethrow_exception(event->error);
  if constexpr (std::is_void_v<T>) {
    co_return;
  } else {
    co_return std::move(*event->value);
  }
}

template <class Op>
runtime::Task<AsyncDeadlineOutcome<DeadlineResult<Op>>> withDeadlineOutcomeImpl(double seconds,
                                                                               Op operation) {
  using T = DeadlineResult<Op>;
  co_await runtime::onMainActor();
  bool completed = false;
  std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
  try {
    if constexpr (std::is_void_v<T>) {
      auto race = withDeadlineImpl(seconds, [] { return DeadlineReached(); }, std::move(operation));
      co_await race;
      value = true;
    } else {
      auto race = withDeadlineImpl(seconds, [] { return DeadlineReached(); }, std::move(operation));
      T result = co_await race;
      value.emplace(std::move(result));
    }
    completed = true;
  } catch (...) {
    completed = false;
  }
  if (!completed) co_return AsyncDeadlineOutcome<T>::timedOut();
  if constexpr (std::is_void_v<T>) {
    co_return AsyncDeadlineOutcome<T>::completed();
  } else {
    co_return AsyncDeadlineOutcome<T>::completed(std::move(*value));
  }
}

}  // namespace detail

template <class TimeoutFactory, class Op>
runtime::Task<detail::DeadlineResult<Op>> withDeadline(double seconds, TimeoutFactory&& timeoutError,
                                                       Op&& operation) {
  runtime::detail::requireSafeInAwait<TimeoutFactory>();
  runtime::detail::requireSafeInAwait<Op>();
  return detail::withDeadlineImpl(seconds, std::decay_t<TimeoutFactory>(std::forward<TimeoutFactory>(timeoutError)),
                                  std::decay_t<Op>(std::forward<Op>(operation)));
}

template <class Op>
runtime::Task<AsyncDeadlineOutcome<detail::DeadlineResult<Op>>> withDeadlineOutcome(double seconds,
                                                                                   Op&& operation) {
  runtime::detail::requireSafeInAwait<Op>();
  return detail::withDeadlineOutcomeImpl(seconds, std::decay_t<Op>(std::forward<Op>(operation)));
}

}  // namespace zorel

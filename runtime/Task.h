// Coroutine tasks.
//
// Task<T> is a lazy coroutine: calling a function that returns Task<T> only
// creates it; it runs when awaited (`co_await f()`), as part of the awaiting
// task, and gives back the value or rethrows the error it ended with. After
// the await the caller continues on the executor it was on before, even when
// the callee switched executors.
//
// spawn() starts an unstructured task on an executor and returns a
// TaskHandle; the task keeps running (and keeps its coroutine frame alive)
// when the handle is dropped. A spawned task inherits the current task's
// task-local values and priority but not its cancellation.
//
//   Task<int> answer() { co_await sleepFor(10ms); co_return 42; }
//
//   Task<void> caller() {
//     int v = co_await answer();                       // same task
//     auto h = spawnBackground([]() -> Task<int> {     // new task on the pool
//       co_return co_await answer();
//     });
//     int w = co_await h;                              // wait for it
//     co_await switchTo(mainExecutor());               // continue on the main actor
//   }
//
// Lifetime rule: a lambda that is itself a coroutine keeps its captures in the
// lambda object, not in the coroutine frame. Pass the lambda (not the Task it
// returns) to spawn(), which keeps the lambda alive until the task ends; never
// write `[x]() -> Task<void> {...}()` and let the lambda temporary die.
//
// Compiler note (GCC 12): a lambda with captures that have destructors (or
// any aggregate temporary holding such members), written inside a co_await
// expression, is destroyed twice. Build such a lambda, or the Task, in its own
// statement first:
//
//   auto op = [client]() { return client->fetch(); };   // not inline below
//   auto result = co_await withDeadline(10.0, makeError, op);
//
// Lambdas capturing only references, pointers or plain numbers are safe inline.
//
// Thread-safety: a Task is owned by one coroutine at a time. TaskHandle is
// copyable and all of its members are thread-safe.
#pragma once

#include <condition_variable>
#include <coroutine>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "runtime/Cancellation.h"
#include "runtime/Executor.h"
#include "runtime/Runtime.h"
#include "runtime/TaskContext.h"

namespace zorel::runtime {

template <class T = void>
class Task;
template <class T = void>
class TaskHandle;

namespace detail {

// Compile-time guard for the GCC 12 fault described at the top: callables
// taken by the await helpers must be named (an lvalue) unless destroying them
// is trivial.
template <class F>
constexpr void requireSafeInAwait() {
  static_assert(std::is_lvalue_reference_v<F> || std::is_trivially_destructible_v<std::remove_reference_t<F>>,
                "GCC 12 destroys this temporary twice inside co_await: name the lambda in its own "
                "statement and pass it by name (see runtime/Task.h)");
}

// Posts a job to `executor` that resumes `h` as part of the task `ctx`.
// A null executor means the background pool.
void resumeOn(std::shared_ptr<Executor> executor, std::coroutine_handle<> h,
              std::shared_ptr<TaskContext> ctx);

// A value, an error, or nothing yet.
template <class T>
class Result {
 public:
  template <class U>
  void setValue(U&& value) {
    state_.template emplace<1>(std::forward<U>(value));
  }
  void setError(std::exception_ptr error) { state_.template emplace<2>(std::move(error)); }
  bool ready() const { return state_.index() != 0; }
  bool hasError() const { return state_.index() == 2; }
  std::exception_ptr error() const { return hasError() ? std::get<2>(state_) : nullptr; }
  T take() {
    if (state_.index() == 2) std::rethrow_exception(std::get<2>(state_));
    if (state_.index() != 1) throw std::logic_error("task result read before the task ended");
    return std::move(std::get<1>(state_));
  }
  T copy() const {
    if (state_.index() == 2) std::rethrow_exception(std::get<2>(state_));
    if (state_.index() != 1) throw std::logic_error("task result read before the task ended");
    return std::get<1>(state_);
  }

 private:
  std::variant<std::monostate, T, std::exception_ptr> state_;
};

template <>
class Result<void> {
 public:
  void setValue() { state_.emplace<1>(); }
  void setError(std::exception_ptr error) { state_.emplace<2>(std::move(error)); }
  bool ready() const { return state_.index() != 0; }
  bool hasError() const { return state_.index() == 2; }
  std::exception_ptr error() const { return hasError() ? std::get<2>(state_) : nullptr; }
  void take() { copy(); }
  void copy() const {
    if (state_.index() == 2) std::rethrow_exception(std::get<2>(state_));
    if (state_.index() != 1) throw std::logic_error("task result read before the task ended");
  }

 private:
  struct Done {};
  std::variant<std::monostate, Done, std::exception_ptr> state_;
};

// A one-shot resumption of one suspended coroutine, safe against the resumer
// racing the suspension. The suspending side calls prepare() and then arm()
// as the last thing in await_suspend; the resuming side calls claim() (once;
// false means someone else already did), stores its payload, then deliver().
// Whichever of arm() and deliver() comes second decides: a delivery before
// arming makes arm() return false (the coroutine does not suspend), a
// delivery after arming posts the resumption to the suspended coroutine's
// executor. Thread-safe.
class Suspension {
 public:
  void prepare(std::coroutine_handle<> h);
  // False when already delivered: continue without suspending.
  bool arm();
  bool claim();
  void deliver();
  bool claimed() const;

 private:
  mutable std::mutex mutex_;  // guards every field below
  std::coroutine_handle<> handle_;
  std::shared_ptr<Executor> executor_;
  std::shared_ptr<TaskContext> ctx_;
  bool armed_ = false;
  bool claimed_ = false;
  bool delivered_ = false;
};

struct PromiseBase {
  std::coroutine_handle<> continuation;
  // Where the awaiting coroutine must continue; null: wherever this one ends.
  std::shared_ptr<Executor> resumeExecutor;
  std::shared_ptr<TaskContext> ctx;

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
      PromiseBase& p = h.promise();
      if (!p.continuation) return std::noop_coroutine();
      if (!p.resumeExecutor || p.resumeExecutor.get() == currentExecutorRaw()) {
        return p.continuation;
      }
      // The awaiting coroutine may run (and destroy this frame) as soon as
      // the job is posted: nothing here touches the frame afterwards.
      resumeOn(std::move(p.resumeExecutor), p.continuation, std::move(p.ctx));
      return std::noop_coroutine();
    }
    void await_resume() const noexcept {}
  };

  std::suspend_always initial_suspend() const noexcept { return {}; }
  FinalAwaiter final_suspend() const noexcept { return {}; }
};

template <class T>
struct TaskPromise : PromiseBase {
  Result<T> result;
  Task<T> get_return_object();
  template <class U>
  void return_value(U&& value) {
    result.setValue(std::forward<U>(value));
  }
  void unhandled_exception() { result.setError(std::current_exception()); }
};

template <>
struct TaskPromise<void> : PromiseBase {
  Result<void> result;
  Task<void> get_return_object();
  void return_void() { result.setValue(); }
  void unhandled_exception() { result.setError(std::current_exception()); }
};

template <class T>
struct TaskAwaiter {
  std::coroutine_handle<TaskPromise<T>> h;
  bool hopBack = true;  // false: the awaiter continues wherever the callee ends

  bool await_ready() const noexcept { return !h || h.done(); }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) {
    TaskPromise<T>& p = h.promise();
    p.continuation = awaiting;
    if (hopBack) {
      p.resumeExecutor = currentExecutor();
      p.ctx = currentContext();
    }
    return h;
  }
  T await_resume() {
    if (!h) throw std::logic_error("awaited an empty Task");
    return h.promise().result.take();
  }
};

}  // namespace detail

template <class T>
class [[nodiscard]] Task {
 public:
  using promise_type = detail::TaskPromise<T>;
  using value_type = T;

  Task() = default;
  explicit Task(std::coroutine_handle<promise_type> h) : h_(h) {}
  Task(Task&& other) noexcept : h_(std::exchange(other.h_, {})) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      reset();
      h_ = std::exchange(other.h_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  // Destroying a task that never started destroys its frame unrun.
  ~Task() { reset(); }

  bool valid() const { return static_cast<bool>(h_); }

  // A Task is awaited once; awaiting starts it.
  detail::TaskAwaiter<T> operator co_await() && { return {h_, true}; }
  detail::TaskAwaiter<T> operator co_await() & { return {h_, true}; }

  // For the runtime's own drivers: await without hopping back.
  detail::TaskAwaiter<T> awaitInline() { return {h_, false}; }

 private:
  void reset() {
    if (h_) h_.destroy();
    h_ = {};
  }
  std::coroutine_handle<promise_type> h_;
};

namespace detail {

template <class T>
Task<T> TaskPromise<T>::get_return_object() {
  return Task<T>(std::coroutine_handle<TaskPromise<T>>::from_promise(*this));
}
inline Task<void> TaskPromise<void>::get_return_object() {
  return Task<void>(std::coroutine_handle<TaskPromise<void>>::from_promise(*this));
}

template <class X>
struct IsTask : std::false_type {};
template <class X>
struct IsTask<Task<X>> : std::true_type {};

// The state an unstructured task shares with its handles.
template <class T>
struct SpawnState {
  explicit SpawnState(std::shared_ptr<TaskContext> c) : ctx(std::move(c)) {}

  std::shared_ptr<TaskContext> ctx;
  std::mutex mutex;  // guards done, result, waiters
  std::condition_variable doneSignal;
  bool done = false;
  Result<T> result;
  std::vector<std::shared_ptr<Suspension>> waiters;

  template <class... A>
  void complete(A&&... value) {
    finish([&] { result.setValue(std::forward<A>(value)...); });
  }
  void fail(std::exception_ptr error) {
    finish([&] { result.setError(std::move(error)); });
  }
  // Adds a waiter unless the task already ended (then false).
  bool addWaiter(std::shared_ptr<Suspension> waiter) {
    std::lock_guard lock(mutex);
    if (done) return false;
    waiters.push_back(std::move(waiter));
    return true;
  }
  bool isDone() {
    std::lock_guard lock(mutex);
    return done;
  }

 private:
  template <class Set>
  void finish(Set&& set) {
    std::vector<std::shared_ptr<Suspension>> toWake;
    {
      std::lock_guard lock(mutex);
      set();
      done = true;
      toWake.swap(waiters);
    }
    doneSignal.notify_all();
    for (auto& w : toWake) {
      if (w->claim()) w->deliver();
    }
  }
};

// A coroutine that owns itself: its frame is freed when its body ends.
struct DetachedCoroutine {
  struct promise_type {
    DetachedCoroutine get_return_object() {
      return {std::coroutine_handle<promise_type>::from_promise(*this)};
    }
    std::suspend_always initial_suspend() const noexcept { return {}; }
    std::suspend_never final_suspend() const noexcept { return {}; }
    void return_void() const noexcept {}
    void unhandled_exception() const noexcept { std::terminate(); }
  };
  std::coroutine_handle<promise_type> h;
};

// Drives one unstructured task. `make` (a callable returning Task<T>) lives
// in this frame until the task ends, so its captures do too.
template <class T, class F>
DetachedCoroutine runSpawned(F make, std::shared_ptr<SpawnState<T>> state) {
  try {
    Task<T> task = make();
    if constexpr (std::is_void_v<T>) {
      co_await task.awaitInline();
      state->complete();
    } else {
      T value = co_await task.awaitInline();
      state->complete(std::move(value));
    }
  } catch (...) {
    state->fail(std::current_exception());
  }
}

template <class F>
struct SpawnResult {
  using TaskType = std::invoke_result_t<std::decay_t<F>&>;
  static_assert(IsTask<TaskType>::value, "spawn() needs a Task or a callable returning a Task");
  using type = typename TaskType::value_type;
};
template <class X>
struct SpawnResult<Task<X>> {
  using type = X;
};

template <class T, class F>
TaskHandle<T> startTask(std::shared_ptr<Executor> executor, std::shared_ptr<TaskContext> ctx,
                        F&& make) {
  auto state = std::make_shared<SpawnState<T>>(ctx);
  DetachedCoroutine runner = runSpawned<T>(std::forward<F>(make), state);
  resumeOn(std::move(executor), runner.h, std::move(ctx));
  return TaskHandle<T>(std::move(state));
}

template <class F>
auto asTaskMaker(F&& f) {
  if constexpr (IsTask<std::decay_t<F>>::value) {
    return [task = std::move(f)]() mutable { return std::move(task); };
  } else {
    return std::decay_t<F>(std::forward<F>(f));
  }
}

}  // namespace detail

// Handle of an unstructured task. Awaiting it (any number of times, from any
// task) gives the task's value or rethrows its error; awaiting does not pass
// the awaiter's cancellation on to the task. Dropping every handle leaves the
// task running.
template <class T>
class TaskHandle {
 public:
  TaskHandle() = default;
  explicit TaskHandle(std::shared_ptr<detail::SpawnState<T>> state) : state_(std::move(state)) {}

  bool valid() const { return state_ != nullptr; }
  void cancel() const {
    if (state_) state_->ctx->cancel();
  }
  bool isCancelled() const { return state_ && state_->ctx->isCancelled(); }
  bool isDone() const { return state_ && state_->isDone(); }

  // The result of a task that has ended (throws std::logic_error if it has
  // not): the value, or the task's error rethrown.
  T get() const {
    requireState();
    std::lock_guard lock(state_->mutex);
    return state_->result.copy();
  }
  // Whether the ended task failed, and with what (null while running or on
  // success).
  std::exception_ptr error() const {
    requireState();
    std::lock_guard lock(state_->mutex);
    return state_->result.error();
  }

  // Blocks the calling thread until the task ends. For tests and worker
  // threads only; never on the main actor.
  void waitBlocking() const {
    requireState();
    if (isOnMainActor()) throw std::logic_error("waitBlocking would block the main actor");
    std::unique_lock lock(state_->mutex);
    state_->doneSignal.wait(lock, [&] { return state_->done; });
  }

  struct Awaiter {
    // A constructor, not an aggregate: see the GCC 12 note above.
    explicit Awaiter(std::shared_ptr<detail::SpawnState<T>> s) : state(std::move(s)) {}
    std::shared_ptr<detail::SpawnState<T>> state;
    bool await_ready() const { return state->isDone(); }
    bool await_suspend(std::coroutine_handle<> h) {
      auto waiter = std::make_shared<detail::Suspension>();
      waiter->prepare(h);
      if (!state->addWaiter(waiter)) return false;
      return waiter->arm();
    }
    T await_resume() const {
      std::lock_guard lock(state->mutex);
      return state->result.copy();
    }
  };
  Awaiter operator co_await() const& {
    requireState();
    return Awaiter(state_);
  }
  // `co_await spawn([captures] {...})` would put the lambda temporary inside
  // the co_await expression (see the GCC 12 note above): keep the handle in a
  // variable and await that.
  Awaiter operator co_await() && = delete;

  // The same wait as a Task, for APIs that take one.
  Task<T> value() const {
    Awaiter awaiter(state_);
    co_return co_await awaiter;
  }

 private:
  void requireState() const {
    if (!state_) throw std::logic_error("empty TaskHandle");
  }
  std::shared_ptr<detail::SpawnState<T>> state_;
};

template <>
inline Task<void> TaskHandle<void>::value() const {
  Awaiter awaiter(state_);
  co_await awaiter;
}

// Starts an unstructured task on `executor`. `work` is a Task<T> or a
// callable returning one (preferred for lambdas; see the lifetime rule at the
// top). The task inherits the current task's task-local values and priority
// (unless `priority` is given), not its cancellation.
template <class F>
auto spawn(std::shared_ptr<Executor> executor, F&& work,
           std::optional<TaskPriority> priority = std::nullopt)
    -> TaskHandle<typename detail::SpawnResult<std::decay_t<F>>::type> {
  using T = typename detail::SpawnResult<std::decay_t<F>>::type;
  return detail::startTask<T>(std::move(executor), TaskContext::inheriting(priority),
                              detail::asTaskMaker(std::forward<F>(work)));
}

// spawn() on the main actor.
template <class F>
auto spawnOnMain(F&& work, std::optional<TaskPriority> priority = std::nullopt) {
  return spawn(mainExecutor(), std::forward<F>(work), priority);
}

// spawn() on the background pool.
template <class F>
auto spawnBackground(F&& work, std::optional<TaskPriority> priority = std::nullopt) {
  return spawn(backgroundExecutor(), std::forward<F>(work), priority);
}

// A task on the background pool that inherits nothing: no task-local values,
// priority medium unless given, its own cancellation.
template <class F>
auto spawnDetached(F&& work, std::optional<TaskPriority> priority = std::nullopt)
    -> TaskHandle<typename detail::SpawnResult<std::decay_t<F>>::type> {
  using T = typename detail::SpawnResult<std::decay_t<F>>::type;
  return detail::startTask<T>(backgroundExecutor(), TaskContext::detached(priority),
                              detail::asTaskMaker(std::forward<F>(work)));
}

namespace detail {
struct SwitchAwaiter {
  // A constructor, not an aggregate: see the GCC 12 note at the top.
  SwitchAwaiter(std::shared_ptr<Executor> t, bool a) : target(std::move(t)), always(a) {}
  std::shared_ptr<Executor> target;
  bool always;  // post even when already on the target (a yield)
  bool await_ready() const noexcept { return !always && target.get() == currentExecutorRaw(); }
  void await_suspend(std::coroutine_handle<> h) const { resumeOn(target, h, currentContext()); }
  void await_resume() const noexcept {}
};
}  // namespace detail

// Continues the current coroutine on `executor` (at once when already there).
// The coroutine that awaited this one still continues on its own executor.
inline detail::SwitchAwaiter switchTo(std::shared_ptr<Executor> executor) {
  return detail::SwitchAwaiter(std::move(executor), false);
}
// Continues on the main actor.
inline detail::SwitchAwaiter onMainActor() { return detail::SwitchAwaiter(mainExecutor(), false); }
// Lets the executor run other queued work before continuing here.
inline detail::SwitchAwaiter yieldNow() {
  auto ex = currentExecutor();
  return detail::SwitchAwaiter(ex ? ex : backgroundExecutor(), true);
}

}  // namespace zorel::runtime

// Runs child tasks side by side and continues with the value of the first
// one to finish; the others are cancelled and not waited for. A child that
// ends with an error counts as finishing with `ifFailed`; when the awaiting
// task is cancelled every child is cancelled and the race answers `ifFailed`.
//
//   bool focused = co_await raceFirst<bool>({notification, poll, deadline}, false);
//
// Children run on `executor` (the main actor by default). Callable from any
// task; the caller continues on its own executor.
#pragma once

#include "runtime/Cancellation.h"
#include "runtime/Continuation.h"
#include "runtime/Runtime.h"
#include "runtime/Task.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace zorel::runtime {

template <class T>
Task<T> raceFirst(std::vector<std::function<Task<T>()>> children, T ifFailed,
                  std::shared_ptr<Executor> executor = nullptr) {
  struct State {
    std::mutex mutex;  // guards every field
    bool done = false;
    std::optional<Continuation<T>> waiter;
    std::optional<T> early;
    std::vector<TaskHandle<void>> handles;
  };
  if (!executor) executor = mainExecutor();
  auto state = std::make_shared<State>();
  auto finish = [state](T value) {
    std::optional<Continuation<T>> waiter;
    std::vector<TaskHandle<void>> handles;
    {
      std::lock_guard lock(state->mutex);
      if (state->done) return;
      state->done = true;
      if (state->waiter) waiter = std::move(state->waiter);
      else state->early = value;
      handles = state->handles;
    }
    for (auto& h : handles) h.cancel();
    if (waiter) waiter->resume(std::move(value));
  };
  for (auto& child : children) {
    auto run = [child, finish, ifFailed]() -> Task<void> {
      try {
        T value = co_await child();
        finish(std::move(value));
      } catch (const CancellationError&) {
      } catch (...) {
        finish(ifFailed);
      }
    };
    auto handle = spawn(executor, run);
    std::lock_guard lock(state->mutex);
    state->handles.push_back(handle);
    if (state->done) handle.cancel();
  }
  auto registration = onTaskCancelled([finish, ifFailed] { finish(ifFailed); });
  auto start = [state](Continuation<T> c) {
    std::optional<T> early;
    {
      std::lock_guard lock(state->mutex);
      if (state->early) early = std::move(state->early);
      else state->waiter = c;
    }
    if (early) c.resume(std::move(*early));
  };
  co_return co_await withContinuation<T>(start);
}

}  // namespace zorel::runtime

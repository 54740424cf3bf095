// Blocks the calling thread until a task ends and returns its value (or
// rethrows its error). For tests, tools and worker threads only: it refuses
// to run on the main actor, and on any thread that is running a job of the
// executor the task would need (either would deadlock).
//
//   int v = syncWait(computeAnswer());                 // runs on the background pool
//   syncWait(work(), std::make_shared<ThreadPool>(1)); // or on a given executor
//
// Thread-safety: callable from any thread but the main actor's.
#pragma once

#include <memory>
#include <stdexcept>
#include <utility>

#include "runtime/Runtime.h"
#include "runtime/Task.h"

namespace zorel::runtime {

template <class F>
auto syncWait(F&& work, std::shared_ptr<Executor> on = nullptr) {
  if (!on) on = backgroundExecutor();
  if (isOnMainActor()) throw std::logic_error("syncWait would block the main actor");
  if (on->isCurrent()) throw std::logic_error("syncWait on the executor it would wait for");
  auto handle = spawn(on, std::forward<F>(work));
  handle.waitBlocking();
  return handle.get();
}

}  // namespace zorel::runtime

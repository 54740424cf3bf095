// Where asynchronous work runs. An Executor accepts jobs from any thread and
// runs each of them exactly once, later, on a thread of its own choosing; the
// runtime resumes every suspended coroutine by posting a job to the executor
// it was running on, so "the code after an await" always runs on the executor
// the task was on before it.
//
// Implementations in the runtime: ThreadPool (background work), SerialExecutor
// (one-at-a-time queue standing in for an actor), ManualExecutor (tests: runs
// posted jobs on the calling thread when pumped). The main actor's executor on
// the Qt event loop lives in platform/mainactor.
//
// Executors are always owned by std::shared_ptr (create them with
// std::make_shared): suspended work keeps the executor it resumes on alive.
//
// Thread-safety: post() is thread-safe in every implementation.
#pragma once

#include <memory>

#include "runtime/Job.h"

namespace zorel::runtime {

class Executor : public std::enable_shared_from_this<Executor> {
 public:
  virtual ~Executor() = default;

  // Queues `job` to run later; never runs it inline. Thread-safe.
  virtual void post(Job job) = 0;

  // Whether the calling thread is currently running a job of this executor.
  bool isCurrent() const;

 protected:
  // Every implementation runs its jobs through this call, which marks the
  // calling thread as running this executor for the job's duration (nested
  // executors such as SerialExecutor over ThreadPool restore the outer one).
  void runJob(Job& job);
};

// The executor whose job the calling thread is running, or null on a thread
// that runs no executor job (the test's own thread, a library callback).
std::shared_ptr<Executor> currentExecutor();
Executor* currentExecutorRaw();

}  // namespace zorel::runtime

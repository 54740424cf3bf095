#include "runtime/Executor.h"

namespace zorel::runtime {

namespace {
thread_local Executor* tCurrentExecutor = nullptr;
}

bool Executor::isCurrent() const { return tCurrentExecutor == this; }

void Executor::runJob(Job& job) {
  Executor* previous = tCurrentExecutor;
  tCurrentExecutor = this;
  struct Restore {
    Executor* previous;
    ~Restore() { tCurrentExecutor = previous; }
  } restore{previous};
  job();
}

Executor* currentExecutorRaw() { return tCurrentExecutor; }

std::shared_ptr<Executor> currentExecutor() {
  Executor* ex = tCurrentExecutor;
  return ex ? ex->shared_from_this() : nullptr;
}

}  // namespace zorel::runtime

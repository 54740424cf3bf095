#include "runtime/TaskContext.h"

namespace zorel::runtime {

namespace {
thread_local TaskContext* tCurrentContext = nullptr;

// The context of code that runs outside any task on this thread.
TaskContext* rootContext() {
  thread_local std::shared_ptr<TaskContext> root =
      std::make_shared<TaskContext>(TaskPriority::medium, nullptr);
  return root.get();
}
}  // namespace

TaskContext::TaskContext(TaskPriority priority, std::shared_ptr<const detail::LocalBinding> locals)
    : priority_(priority), locals_(std::move(locals)) {}

std::shared_ptr<TaskContext> TaskContext::inheriting(std::optional<TaskPriority> priority) {
  TaskContext* current = currentContextRaw();
  return std::make_shared<TaskContext>(priority.value_or(current->priority()), current->locals());
}

std::shared_ptr<TaskContext> TaskContext::detached(std::optional<TaskPriority> priority) {
  return std::make_shared<TaskContext>(priority.value_or(TaskPriority::medium), nullptr);
}

// Not inline on purpose: a coroutine that resumes on another thread must not
// reuse a thread-local address computed before it suspended.
TaskContext* currentContextRaw() {
  TaskContext* ctx = tCurrentContext;
  return ctx ? ctx : rootContext();
}

std::shared_ptr<TaskContext> currentContext() { return currentContextRaw()->shared_from_this(); }

ContextScope::ContextScope(TaskContext* ctx) : previous_(tCurrentContext) { tCurrentContext = ctx; }

ContextScope::~ContextScope() { tCurrentContext = previous_; }

}  // namespace zorel::runtime

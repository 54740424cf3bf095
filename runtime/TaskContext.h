// The state one unstructured task carries through all the coroutines it runs:
// its cancellation flag, its priority and its task-local values.
//
// A coroutine awaited with `co_await` runs as part of the awaiting task (same
// context); spawn() makes a new context that copies the current task's
// task-local values and priority but has its own cancellation. Code that runs
// outside any task (a plain thread, a library callback) sees its thread's
// root context: never cancelled, medium priority, no bound values.
//
// Thread-safety: cancel(), isCancelled() and stopToken() are thread-safe;
// the task-local bindings are read and changed only by the task itself.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>

namespace zorel::runtime {

// The ordering values match the scheduling classes the tasks stood for
// (background < utility < medium < userInitiated). The pools are FIFO; the
// value is carried and inherited for callers that decide by it.
enum class TaskPriority : std::uint8_t {
  background = 9,
  utility = 17,
  medium = 21,
  userInitiated = 25,
};
inline constexpr TaskPriority kLowPriority = TaskPriority::utility;
inline constexpr TaskPriority kHighPriority = TaskPriority::userInitiated;

namespace detail {
// One task-local binding; bindings form an immutable list, newest first, so a
// spawned task copies all of them by taking one pointer.
struct LocalBinding {
  const void* key;
  std::shared_ptr<const void> value;
  std::shared_ptr<const LocalBinding> next;
};
}  // namespace detail

class TaskContext : public std::enable_shared_from_this<TaskContext> {
 public:
  // A context for a new unstructured task: inherits the current task's
  // task-local values, and its priority unless one is given.
  static std::shared_ptr<TaskContext> inheriting(std::optional<TaskPriority> priority = {});
  // A context that inherits nothing (priority medium unless given).
  static std::shared_ptr<TaskContext> detached(std::optional<TaskPriority> priority = {});

  TaskContext(TaskPriority priority, std::shared_ptr<const detail::LocalBinding> locals);

  // Requests cooperative cancellation; runs every registered cancellation
  // handler once, on the calling thread. Idempotent.
  void cancel() { stop_.request_stop(); }
  bool isCancelled() const { return stop_.stop_requested(); }
  std::stop_token stopToken() const { return stop_.get_token(); }

  TaskPriority priority() const { return priority_; }

  const std::shared_ptr<const detail::LocalBinding>& locals() const { return locals_; }
  void setLocals(std::shared_ptr<const detail::LocalBinding> locals) { locals_ = std::move(locals); }

 private:
  std::stop_source stop_;
  TaskPriority priority_;
  std::shared_ptr<const detail::LocalBinding> locals_;
};

// The context of the task running on this thread (the thread's root context
// when none). Never null.
TaskContext* currentContextRaw();
std::shared_ptr<TaskContext> currentContext();

// Marks `ctx` as the running task's context on this thread for the scope's
// lifetime. Executors' resume jobs use it; application code has no need to.
class ContextScope {
 public:
  explicit ContextScope(TaskContext* ctx);
  ~ContextScope();
  ContextScope(const ContextScope&) = delete;
  ContextScope& operator=(const ContextScope&) = delete;

 private:
  TaskContext* previous_;
};

}  // namespace zorel::runtime

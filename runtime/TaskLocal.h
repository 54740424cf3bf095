// A value bound per task, the way a trace identifier follows one dictation
// through every coroutine it runs, and into the tasks it spawns.
//
//   inline TaskLocal<std::string> traceId{""};      // usually a static
//
//   Task<void> deliver() {
//     auto bound = traceId.bind("abc");             // until `bound` ends
//     co_await insertText();                        // sees "abc"
//     spawnBackground(upload);                      // the new task sees "abc" too
//   }
//   co_await traceId.withValue("abc", insertText()); // the same, scoped to one await
//
// Reads outside any task see the value bound on the calling thread's root
// context, or the default. Bindings nest and must end in reverse order
// (scoped objects do that by themselves).
//
// Thread-safety: get() and bind() act on the calling task only.
#pragma once

#include <memory>
#include <utility>

#include "runtime/Task.h"
#include "runtime/TaskContext.h"

namespace zorel::runtime {

template <class T>
class TaskLocal {
 public:
  explicit TaskLocal(T defaultValue = T{}) : default_(std::move(defaultValue)) {}
  TaskLocal(const TaskLocal&) = delete;
  TaskLocal& operator=(const TaskLocal&) = delete;

  // The value bound in the current task, or the default.
  T get() const {
    for (const detail::LocalBinding* b = currentContextRaw()->locals().get(); b; b = b->next.get()) {
      if (b->key == this) return *static_cast<const T*>(b->value.get());
    }
    return default_;
  }

  class [[nodiscard]] Binding {
   public:
    Binding(Binding&& other) noexcept
        : ctx_(std::move(other.ctx_)), previous_(std::move(other.previous_)) {}
    Binding& operator=(Binding&&) = delete;
    ~Binding() {
      if (ctx_) ctx_->setLocals(std::move(previous_));
    }

   private:
    friend class TaskLocal;
    Binding(std::shared_ptr<TaskContext> ctx, std::shared_ptr<const detail::LocalBinding> previous)
        : ctx_(std::move(ctx)), previous_(std::move(previous)) {}
    std::shared_ptr<TaskContext> ctx_;
    std::shared_ptr<const detail::LocalBinding> previous_;
  };

  // Binds `value` in the current task until the returned object ends.
  Binding bind(T value) const {
    std::shared_ptr<TaskContext> ctx = currentContext();
    auto previous = ctx->locals();
    auto node = std::make_shared<const detail::LocalBinding>(detail::LocalBinding{
        this, std::make_shared<const T>(std::move(value)), previous});
    ctx->setLocals(std::move(node));
    return Binding(std::move(ctx), std::move(previous));
  }

  // Awaits `body` with `value` bound.
  template <class R>
  Task<R> withValue(T value, Task<R> body) const {
    Binding bound = bind(std::move(value));
    if constexpr (std::is_void_v<R>) {
      co_await body;
    } else {
      R result = co_await body;
      co_return result;
    }
  }

 private:
  T default_;
};

}  // namespace zorel::runtime

// A move-only, type-erased `void()` callable: the unit of work that executors
// run. Unlike std::function it accepts callables that cannot be copied (a
// lambda owning a unique_ptr), which is what posted work usually is.
//
//   Job job([buffer = std::move(buffer)] { consume(*buffer); });
//   executor.post(std::move(job));
//
// Thread-compatible: a Job is owned by one thread at a time.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace zorel::runtime {

class Job {
 public:
  Job() = default;

  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Job> &&
                                               std::is_invocable_r_v<void, std::decay_t<F>&>>>
  Job(F&& f)  // NOLINT(google-explicit-constructor): callables convert like std::function
      : impl_(std::make_unique<Model<std::decay_t<F>>>(std::forward<F>(f))) {}

  Job(Job&&) noexcept = default;
  Job& operator=(Job&&) noexcept = default;

  explicit operator bool() const { return impl_ != nullptr; }

  // Runs the callable. Calling an empty Job is a programming error.
  void operator()() { impl_->call(); }

 private:
  struct Concept {
    virtual ~Concept() = default;
    virtual void call() = 0;
  };
  template <class F>
  struct Model final : Concept {
    explicit Model(F&& f) : fn(std::move(f)) {}
    explicit Model(const F& f) : fn(f) {}
    void call() override { fn(); }
    F fn;
  };
  std::unique_ptr<Concept> impl_;
};

}  // namespace zorel::runtime

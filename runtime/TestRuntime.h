// Test fixture object for code that runs on the main actor, sleeps or races
// deadlines, without Qt and without real time: it installs a ManualExecutor as
// the main actor and one ManualTimerService as both timers (monotonic and
// suspend-aware) for its lifetime, and restores the previous ones afterwards. With `manualBackground` the
// background pool is a second ManualExecutor too, making every step of a test
// run on the test's thread in a fixed order.
//
//   TestRuntime rt;
//   auto h = spawnOnMain(work);
//   rt.runUntilIdle();
//   rt.advance(std::chrono::seconds(1));   // fires due sleeps, runs what they wake
//   EXPECT_EQ(h.get(), 42);
//
// End every task a test starts (resume its continuations, cancel or run out
// its sleeps): the destructor runs what is queued, but a coroutine left
// suspended keeps its frame, which LeakSanitizer reports.
//
// Thread-compatible: drive it from the test's thread.
#pragma once

#include <chrono>
#include <memory>
#include <stdexcept>

#include "runtime/ManualExecutor.h"
#include "runtime/Runtime.h"
#include "runtime/Task.h"
#include "runtime/TimerService.h"

namespace zorel::runtime {

class TestRuntime {
 public:
  explicit TestRuntime(bool manualBackground = false);
  ~TestRuntime();
  TestRuntime(const TestRuntime&) = delete;
  TestRuntime& operator=(const TestRuntime&) = delete;

  // Runs queued jobs of the manual executors until none is left.
  std::size_t runUntilIdle();
  // Moves the fake clock forward by `by`, firing due timers one at a time in
  // deadline order and running everything they wake before the next one.
  void advance(std::chrono::nanoseconds by);

  // Spawns `work` on the main actor, runs until idle, and returns its result
  // (throws std::logic_error when it has not ended by then).
  template <class F>
  auto run(F&& work) {
    auto handle = spawnOnMain(std::forward<F>(work));
    runUntilIdle();
    if (!handle.isDone()) throw std::logic_error("task still suspended after runUntilIdle");
    return handle.get();
  }

  const std::shared_ptr<ManualExecutor>& main() const { return main_; }
  // The manual background executor, or null when the real pool is in use.
  const std::shared_ptr<ManualExecutor>& background() const { return background_; }
  const std::shared_ptr<ManualTimerService>& timers() const { return timers_; }

 private:
  std::shared_ptr<ManualExecutor> main_;
  std::shared_ptr<ManualExecutor> background_;
  std::shared_ptr<ManualTimerService> timers_;
  std::shared_ptr<Executor> previousMain_;
  std::shared_ptr<Executor> previousBackground_;
  std::shared_ptr<TimerService> previousTimers_;
  std::shared_ptr<TimerService> previousSuspendAwareTimers_;
};

}  // namespace zorel::runtime

#include "runtime/TestRuntime.h"

namespace zorel::runtime {

TestRuntime::TestRuntime(bool manualBackground)
    : main_(std::make_shared<ManualExecutor>()),
      background_(manualBackground ? std::make_shared<ManualExecutor>() : nullptr),
      timers_(std::make_shared<ManualTimerService>()) {
  previousMain_ = installMainExecutor(main_);
  if (background_) previousBackground_ = installBackgroundExecutor(background_);
  previousTimers_ = installTimerService(timers_);
  previousSuspendAwareTimers_ = installSuspendAwareTimerService(timers_);
}

TestRuntime::~TestRuntime() {
  // Let whatever the test left queued finish, so no coroutine frame is
  // stranded in a dropped queue.
  runUntilIdle();
  installMainExecutor(previousMain_);
  if (background_) installBackgroundExecutor(previousBackground_);
  installTimerService(previousTimers_);
  installSuspendAwareTimerService(previousSuspendAwareTimers_);
}

std::size_t TestRuntime::runUntilIdle() {
  std::size_t total = 0;
  for (;;) {
    std::size_t ran = main_->runUntilIdle();
    if (background_) ran += background_->runUntilIdle();
    if (ran == 0) return total;
    total += ran;
  }
}

void TestRuntime::advance(std::chrono::nanoseconds by) {
  runUntilIdle();
  const auto target = saturatingAdd(timers_->now(), by);
  while (timers_->fireNextDue(target)) runUntilIdle();
  timers_->advance(target - timers_->now());
  runUntilIdle();
}

}  // namespace zorel::runtime

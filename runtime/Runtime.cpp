#include "runtime/Runtime.h"

#include <mutex>

#include "runtime/SerialExecutor.h"
#include "runtime/ThreadPool.h"

namespace zorel::runtime {

namespace {

struct Globals {
  std::mutex mutex;  // guards the four installed pointers
  std::shared_ptr<Executor> main;
  std::shared_ptr<Executor> background;
  std::shared_ptr<TimerService> timers;
  std::shared_ptr<TimerService> suspendAwareTimers;
};

// Never destroyed: work in flight at exit must not meet dead executors.
Globals& globals() {
  static Globals* g = new Globals();
  return *g;
}

const std::shared_ptr<Executor>& defaultPool() {
  static auto* pool = new std::shared_ptr<Executor>(std::make_shared<ThreadPool>(0, "zorel-bg"));
  return *pool;
}

const std::shared_ptr<Executor>& fallbackMain() {
  static auto* main =
      new std::shared_ptr<Executor>(std::make_shared<SerialExecutor>(defaultPool(), "main-fallback"));
  return *main;
}

const std::shared_ptr<TimerService>& defaultTimers() {
  static auto* timers = new std::shared_ptr<TimerService>(std::make_shared<ThreadTimerService>());
  return *timers;
}

const std::shared_ptr<TimerService>& defaultSuspendAwareTimers() {
  static auto* timers = new std::shared_ptr<TimerService>(std::make_shared<BootClockTimerService>());
  return *timers;
}

}  // namespace

std::shared_ptr<Executor> mainExecutor() {
  {
    std::lock_guard lock(globals().mutex);
    if (globals().main) return globals().main;
  }
  return fallbackMain();
}

std::shared_ptr<Executor> installMainExecutor(std::shared_ptr<Executor> executor) {
  std::lock_guard lock(globals().mutex);
  std::swap(globals().main, executor);
  return executor;
}

bool isOnMainActor() {
  Executor* current = currentExecutorRaw();
  return current != nullptr && current == mainExecutor().get();
}

std::shared_ptr<Executor> backgroundExecutor() {
  {
    std::lock_guard lock(globals().mutex);
    if (globals().background) return globals().background;
  }
  return defaultPool();
}

std::shared_ptr<Executor> installBackgroundExecutor(std::shared_ptr<Executor> executor) {
  std::lock_guard lock(globals().mutex);
  std::swap(globals().background, executor);
  return executor;
}

std::shared_ptr<TimerService> timerService() {
  {
    std::lock_guard lock(globals().mutex);
    if (globals().timers) return globals().timers;
  }
  return defaultTimers();
}

std::shared_ptr<TimerService> installTimerService(std::shared_ptr<TimerService> timers) {
  std::lock_guard lock(globals().mutex);
  std::swap(globals().timers, timers);
  return timers;
}

std::shared_ptr<TimerService> suspendAwareTimerService() {
  {
    std::lock_guard lock(globals().mutex);
    if (globals().suspendAwareTimers) return globals().suspendAwareTimers;
  }
  return defaultSuspendAwareTimers();
}

std::shared_ptr<TimerService> installSuspendAwareTimerService(std::shared_ptr<TimerService> timers) {
  std::lock_guard lock(globals().mutex);
  std::swap(globals().suspendAwareTimers, timers);
  return timers;
}

}  // namespace zorel::runtime

// The process-wide pieces of the runtime: the main actor's executor, the
// background pool and the timer services (one on the monotonic clock, one on
// the boot clock that keeps counting through system suspend).
//
// The main actor is the Qt event loop of the main thread; platform/mainactor
// installs its executor at start-up. Until one is installed (the speech
// package's tests, tools), mainExecutor() falls back to a serial executor
// over the background pool, so main-actor code still runs one job at a time.
// Tests install a ManualExecutor instead (see TestRuntime).
//
// Thread-safety: every function is thread-safe. The default pool and timer
// thread are created on first use and deliberately never destroyed, so that
// work still in flight at process exit never meets a destroyed executor.
#pragma once

#include <memory>

#include "runtime/Executor.h"
#include "runtime/TimerService.h"

namespace zorel::runtime {

std::shared_ptr<Executor> mainExecutor();
// Installs the main actor's executor (null restores the fallback); returns
// the previous one.
std::shared_ptr<Executor> installMainExecutor(std::shared_ptr<Executor> executor);
// Whether the calling thread is running a job of the main actor.
bool isOnMainActor();

std::shared_ptr<Executor> backgroundExecutor();
// Replaces the background pool (tests); null restores the default pool.
std::shared_ptr<Executor> installBackgroundExecutor(std::shared_ptr<Executor> executor);

std::shared_ptr<TimerService> timerService();
// Replaces the timer service (tests install a ManualTimerService); null
// restores the real timer thread.
std::shared_ptr<TimerService> installTimerService(std::shared_ptr<TimerService> timers);

// The timer service of waits that count time spent in system suspend
// (a BootClockTimerService until replaced).
std::shared_ptr<TimerService> suspendAwareTimerService();
// Replaces it (tests install their ManualTimerService here too); null
// restores the real boot-clock timer thread.
std::shared_ptr<TimerService> installSuspendAwareTimerService(std::shared_ptr<TimerService> timers);

}  // namespace zorel::runtime

#include "hotkeys/FocusWaiter.h"

#include "diagnostics/DebugLogger.h"
#include "runtime/AsyncDeadline.h"
#include "runtime/Cancellation.h"
#include "runtime/Continuation.h"
#include "runtime/Runtime.h"
#include "runtime/Sleep.h"
#include "runtime/TaskRace.h"
#include "runtime/TimerService.h"

#include <cstdio>
#include <mutex>

namespace zorel {

namespace {
std::chrono::nanoseconds seconds(double s) { return std::chrono::nanoseconds(deadlineNanoseconds(s)); }
double since(runtime::Clock::time_point start) {
  return std::chrono::duration<double>(runtime::timerService()->now() - start).count();
}
}  // namespace

FocusWaiter::FocusWaiter(FocusWaiterConfig config, std::shared_ptr<platform::FrontApplication> front,
                         std::function<bool()> canTellFront)
    : config_(config), front_(std::move(front)), canTellFront_(std::move(canTellFront)) {}

bool FocusWaiter::isFront(std::int32_t pid) const { return front_ && front_->frontmostProcess() == pid; }

void FocusWaiter::log(const std::string& line) {
  logLines_.push_back(line);
  DebugLogger::shared().log(line, DebugLogger::LogLevel::debug, logSource_);
}

runtime::Task<bool> FocusWaiter::waitForActivationNotification(std::int32_t targetPID) {
  // One wait: resumed exactly once, by the activation, a cancellation or a
  // subscription that could not be made.
  struct Waiting {
    std::mutex mutex;  // guards every field
    std::optional<runtime::Continuation<bool>> continuation;
    bool didResume = false;
    std::optional<bool> early;
    platform::ActivationSubscription subscription;
  };
  auto state = std::make_shared<Waiting>();
  auto finish = [state](bool result) {
    std::optional<runtime::Continuation<bool>> c;
    platform::ActivationSubscription subscription;
    {
      std::lock_guard lock(state->mutex);
      if (state->didResume) return;
      state->didResume = true;
      if (state->continuation) c = std::move(state->continuation);
      else state->early = result;
      subscription = std::move(state->subscription);
    }
    // The observer goes away on the main actor, never inside its own callback.
    runtime::mainExecutor()->post([sub = std::make_shared<platform::ActivationSubscription>(std::move(subscription))] {});
    if (c) c->resume(result);
  };
  auto registration = runtime::onTaskCancelled([finish] { finish(false); });
  if (front_) {
    auto sub = front_->subscribeActivations([finish, targetPID](std::optional<platform::ProcessId> pid) {
      if (pid == targetPID) runtime::mainExecutor()->post([finish] { finish(true); });
    });
    std::lock_guard lock(state->mutex);
    if (!state->didResume) state->subscription = std::move(sub);
  }
  if (runtime::isCancelled()) finish(false);
  auto start = [state](runtime::Continuation<bool> c) {
    std::optional<bool> early;
    {
      std::lock_guard lock(state->mutex);
      if (state->early) early = state->early;
      else state->continuation = c;
    }
    if (early) c.resume(*early);
  };
  co_return co_await runtime::withContinuation<bool>(start);
}

runtime::Task<bool> FocusWaiter::waitForActivation(std::int32_t pid, std::optional<std::string> name) {
  const auto start = runtime::timerService()->now();
  const std::string label = name ? *name : "PID " + std::to_string(pid);
  if (canTellFront_ && !canTellFront_()) {
    log("Front application unknown - not waiting for " + label);
    co_return false;
  }
  if (isFront(pid)) {
    log("Focus already on " + label + " - no wait needed");
    co_return true;
  }
  try {
    co_await runtime::sleepFor(seconds(config_.minimumWait));
  } catch (const runtime::CancellationError&) {
  }
  bool result = isFront(pid);
  if (!result) {
    const auto config = config_;
    auto notification = [this, pid]() -> runtime::Task<bool> { co_return co_await waitForActivationNotification(pid); };
    auto poll = [this, pid, start, config]() -> runtime::Task<bool> {
      while (since(start) < config.maxWaitTime && !runtime::isCancelled()) {
        if (isFront(pid)) co_return true;
        try {
          co_await runtime::sleepFor(seconds(config.pollInterval));
        } catch (const runtime::CancellationError&) {
        }
      }
      co_return false;
    };
    auto deadline = [start, config]() -> runtime::Task<bool> {
      const double remaining = config.maxWaitTime - since(start);
      if (remaining <= 0) co_return false;
      try {
        co_await runtime::sleepFor(seconds(remaining));
      } catch (const runtime::CancellationError&) {
      }
      co_return false;
    };
    std::vector<std::function<runtime::Task<bool>()>> children{notification, poll, deadline};
    result = co_await runtime::raceFirst<bool>(std::move(children), false);
  }
  char elapsed[32];
  std::snprintf(elapsed, sizeof elapsed, "%.1f", since(start) * 1000);
  if (result) log("Focus restored to " + label + " in " + elapsed + "ms");
  else log("Focus wait timed out after " + std::string(elapsed) + "ms - proceeding");
  co_return result;
}

}  // namespace zorel

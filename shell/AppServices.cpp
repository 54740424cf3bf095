#include "shell/AppServices.h"

#include "diagnostics/DebugLogger.h"

namespace zorel {

namespace {
constexpr const char* kLogSource = "AppServices";

void debugLog(std::string_view message) {
  DebugLogger::shared().log(message, DebugLogger::LogLevel::debug, kLogSource);
}
}  // namespace

AppServices& AppServices::shared() {
  // Lives for the whole process (never destroyed, so no waiter outlives it).
  static AppServices* instance = new AppServices();
  return *instance;
}

void AppServices::markUIReady() {
  if (isUIReady_) {
    debugLog("UI already marked ready");
    return;
  }
  isUIReady_ = true;
  std::vector<runtime::Continuation<void>> waiters;
  waiters.reserve(uiReadyContinuations_.size());
  waiters.swap(uiReadyContinuations_);
  debugLog("UI ready; resuming waiters");
  for (auto& waiter : waiters) waiter.resume();
  waiters.clear();
  // Keep the emptied list's storage for any later use.
  uiReadyContinuations_.swap(waiters);
}

runtime::Task<void> AppServices::waitForUIReady() {
  co_await runtime::onMainActor();
  if (isUIReady_) co_return;
  debugLog("Waiting for UI ready");
  co_await runtime::withContinuation<void>([this](runtime::Continuation<void> c) {
    if (isUIReady_) {
      c.resume();
      return;
    }
    uiReadyContinuations_.push_back(std::move(c));
  });
}

}  // namespace zorel

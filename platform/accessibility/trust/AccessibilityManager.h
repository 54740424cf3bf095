// Publishes whether the process holds accessibility trust (see
// platform/accessibility/AccessibilityTrust.h for what that means on Linux).
// Trust can change at any moment, so the manager checks on a slow 30 s timer,
// polls every 0.5 s for 30 s after it sent the user to the settings pane,
// re-checks when the application becomes active, and asks for trust on
// request. The composition root arms the hotkeys when the flag turns true.
//
//   auto& ax = AccessibilityManager::shared();
//   ax.hasAccessibilityAccess().subscribe([](const bool& trusted) { ... });
//   ax.openAccessibilitySettings();
//
// Timers, the activation hook and the end of fast polling hold the manager
// weakly; the delayed checks after a request hold it strongly.
// Main-thread-only (the main actor); the flag is published there.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "diagnostics/Published.h"
#include "platform/accessibility/AccessibilityTrust.h"
#include "platform/workspace/Workspace.h"
#include "runtime/Executor.h"
#include "runtime/TimerService.h"

namespace zorel {

namespace internal {
class RepeatingTimer;
}

// What views and the composition root need of the manager (fakes implement it).
class AccessibilityManagerProtocol {
 public:
  virtual ~AccessibilityManagerProtocol() = default;
  virtual Published<bool>& hasAccessibilityAccess() = 0;
  virtual void checkAccessibilityStatus() = 0;
  virtual void requestAccessibilityPermission() = 0;
  virtual void openAccessibilitySettings() = 0;
};

class AccessibilityManager final : public AccessibilityManagerProtocol,
                                   public std::enable_shared_from_this<AccessibilityManager> {
 public:
  struct Dependencies {
    std::shared_ptr<platform::AccessibilityTrust> trust;
    std::shared_ptr<platform::Workspace> workspace;
    std::shared_ptr<runtime::Executor> mainActor;
    std::shared_ptr<runtime::TimerService> timers;
  };

  static constexpr std::chrono::duration<double> kFastPollInterval{0.5};
  static constexpr std::chrono::duration<double> kFastPollDuration{30.0};

  // The process's manager over the real trust facts and desktop, created on
  // first use on the main thread; it checks once, starts monitoring and
  // watches application activation.
  static AccessibilityManager& shared();

  // A manager that has done the same three start-up steps.
  static std::shared_ptr<AccessibilityManager> create(Dependencies dependencies);

  ~AccessibilityManager() override;

  Published<bool>& hasAccessibilityAccess() override { return hasAccessibilityAccess_; }

  // Reads the trust; when it differs from the flag, publishes it on the main actor.
  void checkAccessibilityStatus() override;
  // When not trusted: asks for trust (the accessibility bus is turned on) and
  // checks again 1 s later.
  void requestAccessibilityPermission() override;
  // Opens the accessibility settings pane, polls fast for 30 s and checks 1 s later.
  void openAccessibilitySettings() override;
  void startMonitoring();
  void startFastPolling();
  // Called when the application becomes active: a check now and one 0.5 s later.
  void applicationDidBecomeActive();

  // Opens the keyboard settings pane (the Fn/Globe key advice).
  static void openKeyboardSettings(platform::Workspace& workspace);
  static void openKeyboardSettings();

  double checkInterval() const { return checkInterval_; }
  // The period of the stored timer, none when no timer is stored.
  std::optional<std::chrono::nanoseconds> currentTimerPeriod() const;

 private:
  explicit AccessibilityManager(Dependencies dependencies);
  void postCheck();
  void scheduleCheck(std::chrono::duration<double> delay, bool holdStrongly);
  void invalidateTimer();

  Dependencies deps_;
  Published<bool> hasAccessibilityAccess_{false};
  std::shared_ptr<internal::RepeatingTimer> timer_;
  double checkInterval_ = 30.0;
};

}  // namespace zorel

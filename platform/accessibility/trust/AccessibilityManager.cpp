#include "platform/accessibility/trust/AccessibilityManager.h"

#include <QGuiApplication>
#include <utility>

#include "runtime/RepeatingTimer.h"
#include "diagnostics/DebugLogger.h"
#include "platform/accessibility/LinuxAccessibilityTrust.h"
#include "platform/workspace/DesktopWorkspace.h"
#include "runtime/Runtime.h"

namespace zorel {

namespace {

std::chrono::nanoseconds toNanos(std::chrono::duration<double> d) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(d);
}

}  // namespace

AccessibilityManager& AccessibilityManager::shared() {
  static AccessibilityManager* const instance = [] {
    auto manager = create(Dependencies{std::make_shared<platform::LinuxAccessibilityTrust>(),
                                       std::make_shared<platform::DesktopWorkspace>(), runtime::mainExecutor(),
                                       runtime::timerService()});
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
      std::weak_ptr<AccessibilityManager> weak = manager;
      QObject::connect(app, &QGuiApplication::applicationStateChanged, app, [weak](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive) return;
        if (auto self = weak.lock()) self->applicationDidBecomeActive();
      });
    }
    auto* raw = manager.get();
    new std::shared_ptr<AccessibilityManager>(std::move(manager));  // lives for the whole process
    return raw;
  }();
  return *instance;
}

std::shared_ptr<AccessibilityManager> AccessibilityManager::create(Dependencies dependencies) {
  std::shared_ptr<AccessibilityManager> manager(new AccessibilityManager(std::move(dependencies)));
  manager->checkAccessibilityStatus();
  manager->startMonitoring();
  return manager;
}

AccessibilityManager::AccessibilityManager(Dependencies dependencies) : deps_(std::move(dependencies)) {}

AccessibilityManager::~AccessibilityManager() { invalidateTimer(); }

void AccessibilityManager::checkAccessibilityStatus() {
  const bool trusted = deps_.trust->isProcessTrusted();
  if (trusted == hasAccessibilityAccess_.get()) return;
  deps_.mainActor->post([self = shared_from_this(), trusted] { self->hasAccessibilityAccess_ = trusted; });
}

void AccessibilityManager::postCheck() {
  std::weak_ptr<AccessibilityManager> weak = weak_from_this();
  deps_.mainActor->post([weak] {
    if (auto self = weak.lock()) self->checkAccessibilityStatus();
  });
}

void AccessibilityManager::scheduleCheck(std::chrono::duration<double> delay, bool holdStrongly) {
  auto main = deps_.mainActor;
  if (holdStrongly) {
    auto self = shared_from_this();
    deps_.timers->schedule(toNanos(delay), [self, main] { main->post([self] { self->checkAccessibilityStatus(); }); });
  } else {
    std::weak_ptr<AccessibilityManager> weak = weak_from_this();
    deps_.timers->schedule(toNanos(delay), [weak, main] {
      main->post([weak] {
        if (auto self = weak.lock()) self->checkAccessibilityStatus();
      });
    });
  }
}

void AccessibilityManager::requestAccessibilityPermission() {
  if (deps_.trust->isProcessTrusted()) return;
  deps_.trust->requestTrust();
  scheduleCheck(std::chrono::duration<double>(1.0), true);
}

void AccessibilityManager::openAccessibilitySettings() {
  if (!deps_.workspace->openSettingsPane(platform::SettingsPane::accessibility)) {
    DebugLogger::shared().log("Failed to create Accessibility settings URL", DebugLogger::LogLevel::error,
                              "AccessibilityManager");
    return;
  }
  startFastPolling();
  scheduleCheck(std::chrono::duration<double>(1.0), true);
}

void AccessibilityManager::openKeyboardSettings(platform::Workspace& workspace) {
  if (!workspace.openSettingsPane(platform::SettingsPane::keyboard)) {
    DebugLogger::shared().log("Failed to create Keyboard settings URL", DebugLogger::LogLevel::error,
                              "AccessibilityManager");
  }
}

void AccessibilityManager::openKeyboardSettings() {
  platform::DesktopWorkspace workspace;
  openKeyboardSettings(workspace);
}

void AccessibilityManager::invalidateTimer() {
  if (timer_) timer_->invalidate();
  timer_.reset();
}

void AccessibilityManager::startMonitoring() {
  if (timer_) return;
  std::weak_ptr<AccessibilityManager> weak = weak_from_this();
  auto main = deps_.mainActor;
  timer_ = internal::RepeatingTimer::schedule(
      deps_.timers, toNanos(std::chrono::duration<double>(checkInterval_)), [weak, main] {
        main->post([weak] {
          if (auto self = weak.lock()) self->checkAccessibilityStatus();
        });
      });
}

void AccessibilityManager::startFastPolling() {
  invalidateTimer();
  std::weak_ptr<AccessibilityManager> weak = weak_from_this();
  auto main = deps_.mainActor;
  timer_ = internal::RepeatingTimer::schedule(deps_.timers, toNanos(kFastPollInterval), [weak, main] {
    main->post([weak] {
      if (auto self = weak.lock()) self->checkAccessibilityStatus();
    });
  });
  deps_.timers->schedule(toNanos(kFastPollDuration), [weak, main] {
    main->post([weak] {
      auto self = weak.lock();
      if (!self) return;
      self->invalidateTimer();
      self->startMonitoring();
    });
  });
}

void AccessibilityManager::applicationDidBecomeActive() {
  postCheck();
  scheduleCheck(kFastPollInterval, false);
}

std::optional<std::chrono::nanoseconds> AccessibilityManager::currentTimerPeriod() const {
  if (!timer_ || !timer_->isValid()) return std::nullopt;
  return timer_->period();
}

}  // namespace zorel

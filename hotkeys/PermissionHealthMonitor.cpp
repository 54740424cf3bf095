#include "hotkeys/PermissionHealthMonitor.h"

#include "diagnostics/DebugLogger.h"

namespace zorel {

PermissionHealthMonitor::PermissionHealthMonitor(std::function<void(OverlayNotice::Kind)> showNotice,
                                                 std::function<bool()> onboardingComplete)
    : showNotice_(std::move(showNotice)), onboardingComplete_(std::move(onboardingComplete)) {}

void PermissionHealthMonitor::accessibilityValue(bool trusted) {
  if (accessibility_ == trusted) return;
  const auto previous = accessibility_;
  accessibility_ = trusted;
  if (previous == true && !trusted) reportLoss(OverlayNotice::Kind::accessibilityOff);
}

void PermissionHealthMonitor::microphoneValue(MicrophoneStatus status) {
  if (microphone_ == status) return;
  const auto previous = microphone_;
  microphone_ = status;
  if (previous == MicrophoneStatus::authorized &&
      (status == MicrophoneStatus::restricted || status == MicrophoneStatus::denied))
    reportLoss(OverlayNotice::Kind::microphoneOff);
}

void PermissionHealthMonitor::reportLoss(OverlayNotice::Kind kind) {
  if (!onboardingComplete_ || !onboardingComplete_()) return;
  const std::string line = "Permission lost: " + std::string(OverlayNotice::identifier(kind));
  logLines_.push_back(line);
  DebugLogger::shared().log(line, DebugLogger::LogLevel::debug, "PermissionHealthMonitor");
  if (showNotice_) showNotice_(kind);
}

}  // namespace zorel

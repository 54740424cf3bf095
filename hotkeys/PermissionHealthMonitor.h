// Watches, after onboarding, for the keyboard permission or the microphone
// authorisation being taken away while the application runs, and raises the
// matching overlay notice (accessibilityOff, microphoneOff). The state found
// at start-up is never reported: only a change from granted to lost is.
//
//   PermissionHealthMonitor monitor(showNotice, onboardingComplete);
//   trust.observe([&](bool t) { monitor.accessibilityChanged(t); });
//
// Main-thread only.
#pragma once

#include "overlay/OverlayNotice.h"
#include "transcription/ASRServiceProtocol.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zorel {

class PermissionHealthMonitor {
 public:
  PermissionHealthMonitor(std::function<void(OverlayNotice::Kind)> showNotice, std::function<bool()> onboardingComplete);

  // Each published value of the trust flag and of the microphone status
  // (the current one first); consecutive duplicates are ignored.
  void accessibilityValue(bool trusted);
  void microphoneValue(MicrophoneStatus status);

  const std::vector<std::string>& logLines() const { return logLines_; }

 private:
  void reportLoss(OverlayNotice::Kind kind);

  std::function<void(OverlayNotice::Kind)> showNotice_;
  std::function<bool()> onboardingComplete_;
  std::optional<bool> accessibility_;
  std::optional<MicrophoneStatus> microphone_;
  std::vector<std::string> logLines_;
};

}  // namespace zorel

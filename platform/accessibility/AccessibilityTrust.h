// Whether this process may do what the application needs accessibility
// trust for: read other applications' accessibility trees, watch global keys
// and post synthetic key events.
//
// On Linux that means (the facts are reported separately for diagnostics):
//   - the accessibility bus is enabled (org.a11y.Status.IsEnabled, which the
//     desktop's "toolkit-accessibility" setting drives), so toolkits publish
//     their widget trees; and
//   - the process may read key events and post synthetic ones: it can read
//     /dev/input event devices and write /dev/uinput, or it has an X11
//     display with the XTEST extension.
//
// Implementations: LinuxAccessibilityTrust and FakeAccessibilityTrust.
// Thread-safety: implementations are thread-safe; checks may block briefly on
// the session bus and should not run in a tight loop.
#pragma once

namespace zorel::platform {

struct AccessibilityTrustFacts {
  bool accessibilityBusEnabled = false;
  bool canReadInputDevices = false;
  bool canWriteUinput = false;
  bool hasXTestDisplay = false;

  bool canReadAndPostKeyEvents() const { return (canReadInputDevices && canWriteUinput) || hasXTestDisplay; }
  bool isTrusted() const { return accessibilityBusEnabled && canReadAndPostKeyEvents(); }
  bool operator==(const AccessibilityTrustFacts&) const = default;
};

class AccessibilityTrust {
 public:
  virtual ~AccessibilityTrust() = default;

  virtual AccessibilityTrustFacts facts() = 0;
  bool isProcessTrusted() { return facts().isTrusted(); }
  // The nearest form of the system's trust prompt: turns the accessibility bus
  // on for this session when it is off (device permissions cannot be granted
  // from inside the process). Returns whether the process is trusted now.
  virtual bool requestTrust() = 0;
};

}  // namespace zorel::platform

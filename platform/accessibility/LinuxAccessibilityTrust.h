// Accessibility trust on a Linux desktop (see AccessibilityTrust.h): the
// accessibility bus state over the session D-Bus (org.a11y.Bus), input-device
// permissions by access(2), and XTEST on the X11 display named by $DISPLAY.
// Thread-safe: each call opens what it needs and keeps no state.
#pragma once

#include <string>

#include "platform/accessibility/AccessibilityTrust.h"

namespace zorel::platform {

class LinuxAccessibilityTrust final : public AccessibilityTrust {
 public:
  // `devRoot` is where the input devices live ("/dev"; tests pass a folder).
  explicit LinuxAccessibilityTrust(std::string devRoot = "/dev");

  AccessibilityTrustFacts facts() override;
  bool requestTrust() override;

  static bool accessibilityBusEnabled();
  bool canReadInputDevices() const;
  bool canWriteUinput() const;
  static bool hasXTestDisplay();

 private:
  std::string devRoot_;
};

}  // namespace zorel::platform

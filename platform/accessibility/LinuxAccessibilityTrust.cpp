#include "platform/accessibility/LinuxAccessibilityTrust.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/accessibility/AtspiAccessibilityTree.h"

// Last: Xlib defines macros (Bool, Status, None) that clash with C++ headers.
#include <X11/Xlib.h>

namespace zorel::platform {

namespace {

constexpr const char* kBusService = "org.a11y.Bus";
constexpr const char* kBusPath = "/org/a11y/bus";
constexpr const char* kStatusInterface = "org.a11y.Status";

struct DisplayCloser {
  void operator()(Display* d) const {
    if (d) XCloseDisplay(d);
  }
};

}  // namespace

LinuxAccessibilityTrust::LinuxAccessibilityTrust(std::string devRoot) : devRoot_(std::move(devRoot)) {}

bool LinuxAccessibilityTrust::accessibilityBusEnabled() {
  if (!hasSessionBus()) return false;
  QDBusInterface properties(kBusService, kBusPath, "org.freedesktop.DBus.Properties", QDBusConnection::sessionBus());
  if (!properties.isValid()) return false;
  properties.setTimeout(500);
  QDBusReply<QDBusVariant> reply = properties.call("Get", kStatusInterface, "IsEnabled");
  return reply.isValid() && reply.value().variant().toBool();
}

bool LinuxAccessibilityTrust::canReadInputDevices() const {
  std::error_code ec;
  const std::filesystem::path input = std::filesystem::path(devRoot_) / "input";
  for (const auto& entry : std::filesystem::directory_iterator(input, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("event", 0) == 0 && ::access(entry.path().c_str(), R_OK) == 0) return true;
  }
  return false;
}

bool LinuxAccessibilityTrust::canWriteUinput() const {
  const std::filesystem::path uinput = std::filesystem::path(devRoot_) / "uinput";
  return ::access(uinput.c_str(), W_OK) == 0;
}

bool LinuxAccessibilityTrust::hasXTestDisplay() {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return false;
  std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(name));
  if (!display) return false;
  int opcode = 0, event = 0, error = 0;
  return XQueryExtension(display.get(), "XTEST", &opcode, &event, &error) == True;
}

AccessibilityTrustFacts LinuxAccessibilityTrust::facts() {
  AccessibilityTrustFacts f;
  f.accessibilityBusEnabled = accessibilityBusEnabled();
  f.canReadInputDevices = canReadInputDevices();
  f.canWriteUinput = canWriteUinput();
  f.hasXTestDisplay = hasXTestDisplay();
  return f;
}

bool LinuxAccessibilityTrust::requestTrust() {
  if (isProcessTrusted()) return true;
  if (hasSessionBus() && !accessibilityBusEnabled()) {
    QDBusInterface properties(kBusService, kBusPath, "org.freedesktop.DBus.Properties", QDBusConnection::sessionBus());
    if (properties.isValid()) {
      properties.setTimeout(500);
      properties.call("Set", kStatusInterface, "IsEnabled", QVariant::fromValue(QDBusVariant(true)));
    }
  }
  return isProcessTrusted();
}

}  // namespace zorel::platform

// Opens URLs with xdg-open and settings panes with the desktop's settings
// application: GNOME's gnome-control-center panels ("universal-access",
// "keyboard", "wifi", ...), KDE's systemsettings modules ("kcm_access",
// "kcm_keyboard", ...), or Xfce's own settings programs (network, Bluetooth
// and sound through the tools Xfce ships with), whichever is installed, in
// that order.
// Programs are started detached with an argument list, never through a shell,
// so a URL cannot become a command; only absolute URLs (with a scheme) are
// passed on.
// Thread-safe (QProcess::startDetached is).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/workspace/Workspace.h"

namespace zorel::platform {

class DesktopWorkspace final : public Workspace {
 public:
  // Starts `program` with `arguments`; true when started. Tests replace it.
  using Launcher = std::function<bool(const std::string& program, const std::vector<std::string>& arguments)>;
  // Finds a program on PATH; empty when absent.
  using Finder = std::function<std::string(const std::string& program)>;

  DesktopWorkspace();
  DesktopWorkspace(Launcher launcher, Finder finder);

  bool openUrl(std::string_view url) override;
  bool openSettingsPane(SettingsPane pane) override;

 private:
  Launcher launch_;
  Finder find_;
};

}  // namespace zorel::platform

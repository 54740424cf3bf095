// Launch at login through the XDG autostart folder:
// $XDG_CONFIG_HOME/autostart/<id>.desktop (~/.config/autostart when unset).
// Enabling writes the entry atomically; disabling removes it.
//
// Thread-compatible.
#pragma once

#include "platform/autostart/LaunchAtLogin.h"

#include <filesystem>
#include <string>

namespace zorel::platform {

class XdgAutostart final : public LaunchAtLogin {
 public:
  struct Entry {
    std::string id = "com.tolqa.zorel2";  // file name without ".desktop"
    std::string name = "Zorel";
    std::filesystem::path executable;     // absolute path of the program to start
  };

  // $XDG_CONFIG_HOME/autostart, else $HOME/.config/autostart.
  static std::filesystem::path defaultFolder();
  // The running program's own path (/proc/self/exe).
  static std::filesystem::path currentExecutable();

  XdgAutostart(Entry entry, std::filesystem::path folder = defaultFolder());

  bool isEnabled() const override;
  void setEnabled(bool enabled) override;

  std::filesystem::path entryPath() const;
  // The text of the .desktop entry written when enabled.
  std::string desktopEntryText() const;

 private:
  Entry entry_;
  std::filesystem::path folder_;
};

}  // namespace zorel::platform

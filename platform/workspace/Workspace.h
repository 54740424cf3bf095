// Opens things through the desktop: a URL in the user's default handler, or
// one of the system settings panes the application sends the user to.
//
//   if (!workspace.openSettingsPane(SettingsPane::accessibility)) showHelp();
//
// Implementations: DesktopWorkspace (xdg-open and the desktop's settings
// application, started without a shell) and RecordingWorkspace (tests).
// Thread-safety: implementations are thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace zorel::platform {

enum class SettingsPane { accessibility, keyboard, wifi, bluetooth, sound, displays, privacy, trackpad };

class Workspace {
 public:
  virtual ~Workspace() = default;
  // False when nothing could be started for the URL.
  virtual bool openUrl(std::string_view url) = 0;
  // False when the desktop has no settings application this layer knows.
  virtual bool openSettingsPane(SettingsPane pane) = 0;
};

}  // namespace zorel::platform

// RunningApplications from the process table: liveness and the process name
// from procfs, the identity from the process's cgroup (Flatpak and snap
// sandboxes, and the systemd scope desktops start applications in), the
// window class as the fallback identity, and the name from the application's
// desktop entry.
//
//   X11FrontApplication front;
//   LinuxRunningApplications apps([&](ProcessId pid) { return front.windowClass(pid); });
//
// Thread-safety: thread-safe (no shared state besides the window-class
// source, which must be thread-safe itself).
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/frontapp/RunningApplications.h"
#include "platform/frontapp/WindowClass.h"

namespace zorel::platform {

class LinuxRunningApplications final : public RunningApplications {
 public:
  using WindowClassLookup = std::function<std::optional<WindowClass>(ProcessId)>;

  explicit LinuxRunningApplications(WindowClassLookup windowClass = {},
                                    std::filesystem::path procRoot = "/proc",
                                    std::vector<std::filesystem::path> applicationDirs = defaultApplicationDirs());

  bool isAlive(ProcessId pid) override;
  std::optional<RunningApplication> application(ProcessId pid) override;

  // $XDG_DATA_HOME/applications, each $XDG_DATA_DIRS/applications (with the
  // XDG defaults), then the folder snapd exports desktop entries to.
  static std::vector<std::filesystem::path> defaultApplicationDirs();

  // The application id a /proc/<pid>/cgroup text names: the Flatpak id of
  // "app-flatpak-<id>-<n>.scope", the snap name of "snap.<name>.<app>-<n>.scope",
  // or the id of a systemd application unit ("app[-<launcher>]-<id>-<n>.scope",
  // "app[-<launcher>]-<id>[@<n>].service", "app-<id>.slice"); none otherwise.
  static std::optional<std::string> identityFromCgroup(std::string_view cgroupText);

  // The "Name" key of a desktop entry's [Desktop Entry] group.
  static std::optional<std::string> desktopEntryName(std::string_view desktopEntryText);

 private:
  std::optional<std::string> desktopName(const std::string& identity) const;

  WindowClassLookup windowClass_;
  std::filesystem::path procRoot_;
  std::vector<std::filesystem::path> applicationDirs_;
};

}  // namespace zorel::platform

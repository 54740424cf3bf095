// What the application knows of another running application, by process:
// whether it still runs, its identity (the stable id the application keys
// per-application rules and settings by, standing in for a bundle
// identifier) and the name a user knows it by.
//
//   if (!apps.isAlive(pid)) return fail(targetUnavailable);
//   auto identity = apps.identity(pid);  // "org.gnome.TextEditor", "firefox", ...
//
// Implementations: LinuxRunningApplications (procfs, cgroups, desktop entries,
// window classes) and FakeRunningApplications (tests).
// Thread-safety: implementations are thread-safe; reads touch only local
// files and may run on any thread.
#pragma once

#include <optional>
#include <string>

#include "platform/frontapp/ActivationObservers.h"

namespace zorel::platform {

struct RunningApplication {
  ProcessId pid = 0;
  // Flatpak application id, snap name, the application id of the process's
  // systemd scope, else its window class; none when nothing names it.
  std::optional<std::string> identity;
  // The desktop entry's name, else the window class, else the process name.
  std::optional<std::string> name;

  bool operator==(const RunningApplication&) const = default;
};

class RunningApplications {
 public:
  virtual ~RunningApplications() = default;

  // False for a process that has ended (a zombie counts as ended) or never was.
  virtual bool isAlive(ProcessId pid) = 0;
  // None when the process is not running.
  virtual std::optional<RunningApplication> application(ProcessId pid) = 0;

  std::optional<std::string> identity(ProcessId pid) {
    auto app = application(pid);
    return app ? app->identity : std::nullopt;
  }
  std::optional<std::string> name(ProcessId pid) {
    auto app = application(pid);
    return app ? app->name : std::nullopt;
  }
};

}  // namespace zorel::platform

// AppLauncher over GIO's desktop entries (XDG_DATA_DIRS/applications):
// an entry whose TryExec program is missing counts as not installed; Exec
// lines are expanded by the desktop-entry rules and spawned as an argument
// list (never through a shell), D-Bus-activatable applications are activated
// over the session bus. No activation token is passed on: the engine that
// asks has none to give.
// Thread-safe.
#pragma once

#include "platform/applaunch/AppLauncher.h"

namespace zorel::platform {

class GioAppLauncher final : public AppLauncher {
 public:
  std::optional<InstalledApp> find(std::string_view identity) override;
  std::optional<std::string> launch(const InstalledApp& app) override;
};

}  // namespace zorel::platform

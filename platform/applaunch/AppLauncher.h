// Finds and starts installed desktop applications.
//
//   if (auto app = launcher.find("com.spotify.client")) {
//     if (auto error = launcher.launch(*app)) report(*error);
//   }
//
// `find` takes an application identity as the rest of the system stores it
// (the built-in quick actions keep their original bundle identifiers): known
// identities map to the desktop entries that stand for them (native, Flatpak,
// Snap), or to the default handler of a content type (the file manager, the
// mail and calendar applications); any other identity is tried as a desktop
// entry id. Implementations: GioAppLauncher (GIO's desktop entries) and
// FakeAppLauncher (tests).
// Thread-safety: implementations are thread-safe; launching may block
// briefly, so callers run it off the main actor.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorel::platform {

struct InstalledApp {
  std::string desktopId;  // "org.gnome.Nautilus.desktop"
  std::string name;       // the entry's display name
  bool operator==(const InstalledApp&) const = default;
};

class AppLauncher {
 public:
  virtual ~AppLauncher() = default;
  // The installed application for the identity, or none.
  virtual std::optional<InstalledApp> find(std::string_view identity) = 0;
  // Starts it; none on success, else why it could not be started.
  virtual std::optional<std::string> launch(const InstalledApp& app) = 0;
};

}  // namespace zorel::platform

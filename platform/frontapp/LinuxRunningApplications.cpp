#include "platform/frontapp/LinuxRunningApplications.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zorel::platform {
namespace {

namespace fs = std::filesystem;

// Small procfs and desktop files only; a cap keeps a hostile file from
// costing much.
constexpr std::size_t kMaxFileBytes = 256 * 1024;

std::optional<std::string> readSmallFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(kMaxFileBytes, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

std::string trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(first, last - first + 1));
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// systemd escapes unit-name characters as \xNN ("-" inside an id is \x2d).
std::string unescapeUnit(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x') {
      const std::string hex(s.substr(i + 2, 2));
      if (std::isxdigit(static_cast<unsigned char>(hex[0])) &&
          std::isxdigit(static_cast<unsigned char>(hex[1]))) {
        out.push_back(static_cast<char>(std::strtol(hex.c_str(), nullptr, 16)));
        i += 3;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

// Launchers that put their name before the application id.
constexpr std::array<std::string_view, 12> kLaunchers = {"gnome", "kde", "xfce", "xfce4", "cinnamon", "mate",
                                                         "lxqt", "dbus", "systemd", "sway", "hyprland", "niri"};

std::optional<std::string> identityFromUnit(std::string_view unit) {
  enum class Kind { scope, service, slice };
  Kind kind;
  if (unit.ends_with(".scope")) {
    kind = Kind::scope;
    unit.remove_suffix(6);
  } else if (unit.ends_with(".service")) {
    kind = Kind::service;
    unit.remove_suffix(8);
  } else if (unit.ends_with(".slice")) {
    kind = Kind::slice;
    unit.remove_suffix(6);
  } else {
    return std::nullopt;
  }
  if (startsWith(unit, "snap.")) {
    std::string_view rest = unit.substr(5);
    const auto dot = rest.find('.');
    if (dot == 0 || dot == std::string_view::npos) return std::nullopt;
    return std::string(rest.substr(0, dot));
  }
  if (!startsWith(unit, "app-")) return std::nullopt;
  std::string_view rest = unit.substr(4);
  switch (kind) {
    case Kind::service:
      if (const auto at = rest.find('@'); at != std::string_view::npos) rest = rest.substr(0, at);
      break;
    case Kind::scope: {
      const auto dash = rest.rfind('-');
      if (dash == std::string_view::npos || dash == 0) return std::nullopt;
      rest = rest.substr(0, dash);
      break;
    }
    case Kind::slice:
      break;
  }
  if (startsWith(rest, "flatpak-")) {
    rest = rest.substr(8);
  } else if (const auto dash = rest.find('-'); dash != std::string_view::npos) {
    const std::string_view first = rest.substr(0, dash);
    const std::string_view after = rest.substr(dash + 1);
    const bool knownLauncher = std::find(kLaunchers.begin(), kLaunchers.end(), first) != kLaunchers.end();
    if (!after.empty() && (knownLauncher || (first.find('.') == std::string_view::npos &&
                                             after.find('.') != std::string_view::npos))) {
      rest = after;
    }
  }
  std::string id = unescapeUnit(rest);
  if (id.empty()) return std::nullopt;
  return id;
}

}  // namespace

LinuxRunningApplications::LinuxRunningApplications(WindowClassLookup windowClass, fs::path procRoot,
                                                   std::vector<fs::path> applicationDirs)
    : windowClass_(std::move(windowClass)),
      procRoot_(std::move(procRoot)),
      applicationDirs_(std::move(applicationDirs)) {}

std::vector<fs::path> LinuxRunningApplications::defaultApplicationDirs() {
  std::vector<fs::path> dirs;
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  if (dataHome && *dataHome) {
    dirs.push_back(fs::path(dataHome) / "applications");
  } else if (home && *home) {
    dirs.push_back(fs::path(home) / ".local/share/applications");
  }
  const char* dataDirs = std::getenv("XDG_DATA_DIRS");
  std::string list = (dataDirs && *dataDirs) ? dataDirs : "/usr/local/share:/usr/share";
  std::stringstream stream(list);
  std::string dir;
  while (std::getline(stream, dir, ':')) {
    if (!dir.empty()) dirs.push_back(fs::path(dir) / "applications");
  }
  dirs.push_back("/var/lib/snapd/desktop/applications");
  return dirs;
}

std::optional<std::string> LinuxRunningApplications::identityFromCgroup(std::string_view text) {
  // "0::/path" on the unified hierarchy; else systemd's own named hierarchy.
  std::optional<std::string_view> path;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (startsWith(line, "0::")) {
      path = line.substr(3);
      break;
    }
    const auto colon = line.find(':');
    if (colon != std::string_view::npos && startsWith(line.substr(colon + 1), "name=systemd:")) {
      path = line.substr(colon + 1 + 13);
    }
  }
  if (!path || path->empty()) return std::nullopt;
  std::string_view p = *path;
  while (!p.empty() && p.back() == '/') p.remove_suffix(1);
  const auto slash = p.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? p : p.substr(slash + 1);
  if (auto id = identityFromUnit(last)) return id;
  // A process its application started in a scope of its own (a terminal's
  // shell) stays under the application's slice: name only the slice's
  // application when the leaf is no application unit of its own.
  if (slash == std::string_view::npos || slash == 0) return std::nullopt;
  const std::string_view parentPath = p.substr(0, slash);
  const auto parentSlash = parentPath.rfind('/');
  const std::string_view parent =
      parentSlash == std::string_view::npos ? parentPath : parentPath.substr(parentSlash + 1);
  if (parent.ends_with(".slice") && startsWith(parent, "app-") && parent != "app.slice") {
    return identityFromUnit(parent);
  }
  return std::nullopt;
}

std::optional<std::string> LinuxRunningApplications::desktopEntryName(std::string_view text) {
  bool inEntry = false;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string line = trim(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      inEntry = line == "[Desktop Entry]";
      continue;
    }
    if (!inEntry) continue;
    const auto eq = line.find('=');
    if (eq == std::string::npos || trim(std::string_view(line).substr(0, eq)) != "Name") continue;
    std::string name = trim(std::string_view(line).substr(eq + 1));
    if (!name.empty()) return name;
  }
  return std::nullopt;
}

bool LinuxRunningApplications::isAlive(ProcessId pid) {
  if (pid <= 0) return false;
  const auto stat = readSmallFile(procRoot_ / std::to_string(pid) / "stat");
  if (!stat) return false;
  // "pid (comm) S ...": the comm may hold spaces and parentheses, so the
  // state follows the last ')'.
  const auto close = stat->rfind(')');
  if (close == std::string::npos || close + 2 >= stat->size()) return false;
  const char state = (*stat)[close + 2];
  return state != 'Z' && state != 'X' && state != 'x';
}

std::optional<std::string> LinuxRunningApplications::desktopName(const std::string& identity) const {
  std::string lower = identity;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  const std::array<std::string, 3> candidates = {identity + ".desktop", lower + ".desktop",
                                                 identity + "_" + identity + ".desktop"};
  for (const auto& dir : applicationDirs_) {
    for (const auto& file : candidates) {
      if (file.find('/') != std::string::npos) continue;
      if (auto text = readSmallFile(dir / file)) {
        if (auto name = desktopEntryName(*text)) return name;
      }
    }
  }
  return std::nullopt;
}

std::optional<RunningApplication> LinuxRunningApplications::application(ProcessId pid) {
  if (!isAlive(pid)) return std::nullopt;
  RunningApplication app;
  app.pid = pid;
  const fs::path dir = procRoot_ / std::to_string(pid);
  if (auto cgroup = readSmallFile(dir / "cgroup")) app.identity = identityFromCgroup(*cgroup);
  std::optional<WindowClass> windowClass;
  if (windowClass_) windowClass = windowClass_(pid);
  if (!app.identity && windowClass && !windowClass->className.empty()) app.identity = windowClass->className;
  if (app.identity) app.name = desktopName(*app.identity);
  if (!app.name && windowClass && !windowClass->className.empty()) app.name = windowClass->className;
  if (!app.name) {
    if (auto comm = readSmallFile(dir / "comm")) {
      std::string name = trim(*comm);
      if (!name.empty()) app.name = std::move(name);
    }
  }
  return app;
}

}  // namespace zorel::platform

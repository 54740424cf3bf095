#include "platform/autostart/XdgAutostart.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorel::platform {
namespace {

// Quotes an Exec argument so desktop launchers read it back whole: the
// quoting rule (backslash before " ` $ \), then the string-value escaping
// (every backslash doubled), and "%" doubled as a field-code escape.
std::string quoteExecArgument(const std::string& arg) {
  std::string quoted = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string out;
  for (char c : quoted) {
    if (c == '\\') out += "\\\\";
    else if (c == '%') out += "%%";
    else out += c;
  }
  return out;
}

}  // namespace

std::filesystem::path XdgAutostart::defaultFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg && std::filesystem::path(xdg).is_absolute())
    return std::filesystem::path(xdg) / "autostart";
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : "/tmp") / ".config" / "autostart";
}

std::filesystem::path XdgAutostart::currentExecutable() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : p;
}

XdgAutostart::XdgAutostart(Entry entry, std::filesystem::path folder)
    : entry_(std::move(entry)), folder_(std::move(folder)) {}

std::filesystem::path XdgAutostart::entryPath() const { return folder_ / (entry_.id + ".desktop"); }

bool XdgAutostart::isEnabled() const {
  std::error_code ec;
  return std::filesystem::is_regular_file(entryPath(), ec);
}

std::string XdgAutostart::desktopEntryText() const {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" + entry_.name + "\n"
         "Exec=" + quoteExecArgument(entry_.executable.string()) + "\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

void XdgAutostart::setEnabled(bool enabled) {
  std::error_code ec;
  if (!enabled) {
    if (!std::filesystem::remove(entryPath(), ec) && ec)
      throw LaunchAtLoginError("Could not remove " + entryPath().string() + ": " + ec.message());
    return;
  }
  if (entry_.executable.empty() || !entry_.executable.is_absolute())
    throw LaunchAtLoginError("The application's own path is unknown");
  std::filesystem::create_directories(folder_, ec);
  if (ec) throw LaunchAtLoginError("Could not create " + folder_.string() + ": " + ec.message());
  const std::string text = desktopEntryText();
  std::string tmpl = (folder_ / ("." + entry_.id + ".desktop.XXXXXX")).string();
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) throw LaunchAtLoginError("Could not write to " + folder_.string() + ": " + std::strerror(errno));
  ::fchmod(fd, 0644);
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
  int err = errno;
  ::close(fd);
  if (ok && ::rename(tmpl.c_str(), entryPath().c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(tmpl.c_str());
    throw LaunchAtLoginError("Could not write " + entryPath().string() + ": " + std::strerror(err));
  }
}

}  // namespace zorel::platform

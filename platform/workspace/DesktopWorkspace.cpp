#include "platform/workspace/DesktopWorkspace.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <utility>

namespace zorel::platform {

namespace {

bool startDetached(const std::string& program, const std::vector<std::string>& arguments) {
  QStringList args;
  for (const auto& a : arguments) args << QString::fromStdString(a);
  return QProcess::startDetached(QString::fromStdString(program), args);
}

std::string findOnPath(const std::string& program) {
  return QStandardPaths::findExecutable(QString::fromStdString(program)).toStdString();
}

struct PaneCommand {
  const char* program;
  const char* argument;  // null: none
};

std::vector<PaneCommand> paneCommands(SettingsPane pane) {
  switch (pane) {
    case SettingsPane::accessibility:
      return {{"gnome-control-center", "universal-access"},
              {"systemsettings", "kcm_access"},
              {"systemsettings5", "kcm_access"},
              {"xfce4-accessibility-settings", nullptr}};
    case SettingsPane::keyboard:
      return {{"gnome-control-center", "keyboard"},
              {"systemsettings", "kcm_keyboard"},
              {"systemsettings5", "kcm_keyboard"},
              {"xfce4-keyboard-settings", nullptr}};
    case SettingsPane::wifi:
      return {{"gnome-control-center", "wifi"},
              {"systemsettings", "kcm_networkmanagement"},
              {"systemsettings5", "kcm_networkmanagement"},
              {"nm-connection-editor", nullptr}};
    case SettingsPane::bluetooth:
      return {{"gnome-control-center", "bluetooth"},
              {"systemsettings", "kcm_bluetooth"},
              {"systemsettings5", "kcm_bluetooth"},
              {"blueman-manager", nullptr}};
    case SettingsPane::sound:
      return {{"gnome-control-center", "sound"},
              {"systemsettings", "kcm_pulseaudio"},
              {"systemsettings5", "kcm_pulseaudio"},
              {"pavucontrol", nullptr}};
    case SettingsPane::displays:
      return {{"gnome-control-center", "display"},
              {"systemsettings", "kcm_kscreen"},
              {"systemsettings5", "kcm_kscreen"},
              {"xfce4-display-settings", nullptr}};
    case SettingsPane::privacy:
      // Neither KDE nor Xfce has one privacy module.
      return {{"gnome-control-center", "privacy"}};
    case SettingsPane::trackpad:
      return {{"gnome-control-center", "mouse"},
              {"systemsettings", "kcm_touchpad"},
              {"systemsettings5", "kcm_touchpad"},
              {"xfce4-mouse-settings", nullptr}};
  }
  return {};
}

}  // namespace

DesktopWorkspace::DesktopWorkspace() : DesktopWorkspace(&startDetached, &findOnPath) {}

DesktopWorkspace::DesktopWorkspace(Launcher launcher, Finder finder)
    : launch_(std::move(launcher)), find_(std::move(finder)) {}

bool DesktopWorkspace::openUrl(std::string_view url) {
  const QUrl parsed(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())), QUrl::TolerantMode);
  // Only absolute URLs: a relative one could be read by xdg-open as a path or,
  // starting with "-", as an option ("--" is not understood by xdg-open).
  if (!parsed.isValid() || parsed.isRelative()) return false;
  const std::string text = parsed.toString(QUrl::FullyEncoded).toStdString();
  if (text.empty() || text.front() == '-') return false;
  const std::string opener = find_("xdg-open");
  if (opener.empty()) return false;
  return launch_(opener, {text});
}

bool DesktopWorkspace::openSettingsPane(SettingsPane pane) {
  for (const auto& command : paneCommands(pane)) {
    const std::string path = find_(command.program);
    if (path.empty()) continue;
    std::vector<std::string> args;
    if (command.argument) args.emplace_back(command.argument);
    return launch_(path, args);
  }
  return false;
}

}  // namespace zorel::platform

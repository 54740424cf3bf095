#include "platform/applaunch/GioAppLauncher.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <array>
#include <memory>
#include <vector>

namespace zorel::platform {

namespace {

// Where each identity the built-in quick actions name is found on Linux.
struct Candidates {
  std::string_view identity;
  std::vector<std::string_view> desktopIds;  // tried in order, first installed wins
  std::string_view contentType;               // else the default handler of this type
};

const std::vector<Candidates>& knownIdentities() {
  static const std::vector<Candidates> table = {
      {"com.apple.finder", {}, "inode/directory"},
      {"com.apple.mail", {}, "x-scheme-handler/mailto"},
      {"com.apple.iCal", {}, "text/calendar"},
      {"com.google.Chrome", {"google-chrome.desktop", "com.google.Chrome.desktop"}, {}},
      {"com.tinyspeck.slackmacgap", {"slack.desktop", "com.slack.Slack.desktop", "slack_slack.desktop"}, {}},
      {"notion.id", {"notion-app.desktop", "notion-app-enhanced.desktop"}, {}},
      {"us.zoom.xos", {"Zoom.desktop", "zoom.desktop", "us.zoom.Zoom.desktop"}, {}},
      {"com.spotify.client", {"spotify.desktop", "com.spotify.Client.desktop", "spotify_spotify.desktop"}, {}},
      {"com.aspiro.tidal", {"tidal-hifi.desktop", "com.mastermindzh.tidal-hifi.desktop"}, {}},
      {"com.hnc.Discord", {"discord.desktop", "com.discordapp.Discord.desktop", "discord_discord.desktop"}, {}},
      {"com.microsoft.VSCode", {"code.desktop", "com.visualstudio.code.desktop", "code_code.desktop"}, {}},
      {"ru.keepcoder.Telegram",
       {"org.telegram.desktop.desktop", "telegramdesktop.desktop", "telegram-desktop_telegram-desktop.desktop"},
       {}},
      {"md.obsidian", {"obsidian.desktop", "md.obsidian.Obsidian.desktop", "obsidian_obsidian.desktop"}, {}},
      {"com.blackmagic-design.DaVinciResolve",
       {"com.blackmagicdesign.resolve.desktop", "DaVinciResolve.desktop"},
       {}},
  };
  return table;
}

struct Unref {
  void operator()(gpointer p) const { g_object_unref(p); }
};
using AppInfo = std::unique_ptr<GAppInfo, Unref>;

InstalledApp describe(GAppInfo* info) {
  const char* id = g_app_info_get_id(info);
  const char* name = g_app_info_get_name(info);
  return {id ? id : "", name ? name : ""};
}

std::optional<InstalledApp> fromDesktopId(std::string_view id) {
  // A desktop id never names a path: refuse anything that could.
  if (id.empty() || id.find('/') != std::string_view::npos) return std::nullopt;
  std::string file(id);
  if (!file.ends_with(".desktop")) file += ".desktop";
  GDesktopAppInfo* info = g_desktop_app_info_new(file.c_str());  // null when absent or TryExec fails
  if (!info) return std::nullopt;
  AppInfo owned(G_APP_INFO(info));
  return describe(owned.get());
}

}  // namespace

std::optional<InstalledApp> GioAppLauncher::find(std::string_view identity) {
  for (const auto& known : knownIdentities()) {
    if (known.identity != identity) continue;
    for (auto id : known.desktopIds)
      if (auto app = fromDesktopId(id)) return app;
    if (!known.contentType.empty()) {
      const std::string type(known.contentType);
      AppInfo info(g_app_info_get_default_for_type(type.c_str(), FALSE));
      if (info) return describe(info.get());
    }
    return std::nullopt;
  }
  return fromDesktopId(identity);
}

std::optional<std::string> GioAppLauncher::launch(const InstalledApp& app) {
  GDesktopAppInfo* desktop = g_desktop_app_info_new(app.desktopId.c_str());
  if (!desktop) return std::string("the application is no longer installed");
  AppInfo info(G_APP_INFO(desktop));
  GError* error = nullptr;
  if (!g_app_info_launch(info.get(), nullptr, nullptr, &error)) {
    std::string why = error && error->message ? error->message : "it could not be started";
    g_clear_error(&error);
    return why;
  }
  return std::nullopt;
}

}  // namespace zorel::platform

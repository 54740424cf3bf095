#include "quickactions/QuickActionStore.h"

#include <QStandardPaths>
#include <QUrl>
#include <algorithm>
#include <iostream>
#include <set>

#include "diagnostics/DebugLogger.h"
#include "platform/defaults/UserDefaults.h"
#include "text/Unicode.h"

namespace zorel {

namespace {

platform::DefaultsData toData(const std::string& s) { return platform::DefaultsData(s.begin(), s.end()); }

struct BuiltIn {
  const char* name;
  const char* phrase;
  QuickActionType type;
  QuickActionAction action;
  bool enabled = true;
};

QuickAction customCommand(const platform::Uuid& id, std::string_view phrase, std::string_view link, bool enabled) {
  return QuickAction{id,
                     "Custom command",
                     QuickActionType::custom,
                     QuickActionTrigger{std::string(text::trimWhiteSpace(phrase))},
                     QuickActionAction::openURL(std::string(text::trimWhiteSpace(link))),
                     enabled,
                     true,
                     true};
}

}  // namespace

QuickActionStore::QuickActionStore(Environment environment) : env_(std::move(environment)) {
  if (!env_.printLine) env_.printLine = [](const std::string& line) { std::cout << line << std::endl; };
  if (!env_.downloadsURL) env_.downloadsURL = &xdgDownloadsURL;
  load();
  env_.printLine("📦 QuickActionStore initialized. Loaded " + std::to_string(quickActions().size()) +
                 " quick actions from UserDefaults.");
  if (!quickActions().empty()) {
    env_.printLine("📦 Quick actions exist. Checking for migration...");
    migrate();
  } else {
    auto builtIns = defaultActions(env_.downloadsURL());
    env_.printLine("📦 No quick actions found. Creating " + std::to_string(builtIns.size()) +
                   " default quick actions...");
    setList(std::move(builtIns));
    save();
    env_.defaults.set(kVersionKey, kCurrentVersion);
    env_.printLine("✅ Default quick actions created and saved.");
  }
  env_.printLine("📦 QuickActionStore ready. Total: " + std::to_string(quickActions().size()) + " quick actions.");
}

void QuickActionStore::load() {
  const auto data = env_.defaults.dataValue(kUserDefaultsKey);
  if (!data) return;
  try {
    setList(decodeQuickActions(std::string_view(reinterpret_cast<const char*>(data->data()), data->size())));
  } catch (const QuickActionDecodingError& e) {
    // The built-ins are about to be written over it: keep the user's custom
    // commands where support (or a later version) can still find them.
    env_.defaults.set(kUnreadableKey, *data);
    env_.printLine("❌ Stored quick actions could not be read; kept them under " + std::string(kUnreadableKey));
    DebugLogger::shared().log(std::string("Stored quick actions could not be read: ") + e.what(),
                              DebugLogger::LogLevel::error, "QuickActionStore");
  }
}

void QuickActionStore::migrate() {
  std::int64_t stored = env_.defaults.integerOr(kVersionKey, 0);
  if (stored <= 1) stored = 1;
  if (stored > 9) return;
  env_.printLine("📦 Migrating quick actions from version " + std::to_string(stored) + " to " +
                 std::to_string(kCurrentVersion));

  std::set<std::string> names;
  for (const auto& a : quickActions()) names.insert(a.name);
  std::vector<QuickAction> added;
  for (auto& builtIn : defaultActions(env_.downloadsURL()))
    if (!names.contains(builtIn.name)) added.push_back(std::move(builtIn));
  if (!added.empty()) {
    env_.printLine("✅ Adding " + std::to_string(added.size()) + " new quick actions:");
    auto list = quickActions();
    for (auto& a : added) {
      env_.printLine("   - " + a.name);
      list.push_back(std::move(a));
    }
    setList(std::move(list));
    save();
  }
  disableFirst("Open Music", "open music", QuickActionAction::openApp("com.apple.Music", "Music"),
               "✅ Disabled ambiguous 'Open Music' quick action during migration");
  disableFirst("DuckDuckGo Search", "duck", QuickActionAction::webSearch(SearchEngine::duckduckgo),
               "✅ Disabled the bare 'duck' search trigger during migration");
  env_.defaults.set(kVersionKey, kCurrentVersion);
  env_.printLine("✅ Migration complete! Total quick actions: " + std::to_string(quickActions().size()));
}

void QuickActionStore::disableFirst(std::string_view name, std::string_view phrase, const QuickActionAction& action,
                                    const std::string& message) {
  auto list = quickActions();
  auto it = std::find_if(list.begin(), list.end(), [&](const QuickAction& a) {
    return a.name == name && a.trigger.prefix == phrase && a.action == action;
  });
  if (it == list.end() || !it->isEnabled) return;
  it->isEnabled = false;
  setList(std::move(list));
  env_.printLine(message);
  save();
}

void QuickActionStore::save() {
  std::string json;
  try {
    json = encodeQuickActions(quickActions());
  } catch (const std::exception&) {
    return;  // text that is not UTF-8 cannot be written; the stored list stays
  }
  env_.defaults.set(kUserDefaultsKey, toData(json));
}

void QuickActionStore::deleteAction(const platform::Uuid& id) {
  auto list = quickActions();
  std::erase_if(list, [&](const QuickAction& a) { return a.id == id; });
  setList(std::move(list));
  save();
}

std::vector<QuickAction> QuickActionStore::userDefinedActions() const {
  std::vector<QuickAction> out;
  std::copy_if(quickActions().begin(), quickActions().end(), std::back_inserter(out),
               [](const QuickAction& a) { return a.isUserDefined; });
  return out;
}

QuickAction QuickActionStore::addCustomAction() {
  QuickAction blank = customCommand(platform::Uuid::random(), "", "", true);
  auto list = quickActions();
  list.push_back(blank);
  setList(std::move(list));
  save();
  return blank;
}

void QuickActionStore::updateCustomAction(const platform::Uuid& id, std::string_view phrase, std::string_view link) {
  auto list = quickActions();
  auto it = std::find_if(list.begin(), list.end(), [&](const QuickAction& a) { return a.id == id; });
  if (it == list.end()) return;
  QuickAction updated = customCommand(id, phrase, link, it->isEnabled);
  if (updated == *it) return;
  *it = std::move(updated);
  setList(std::move(list));
  save();
}

std::string QuickActionStore::xdgDownloadsURL() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  return QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded).toStdString();
}

std::vector<QuickAction> QuickActionStore::defaultActions(const std::string& downloadsURL) {
  using T = QuickActionType;
  using A = QuickActionAction;
  using E = SearchEngine;
  using S = AIService;
  using P = SystemSettingsPane;
  const std::vector<BuiltIn> table = {
      {"Google Search", "google", T::webSearch, A::webSearch(E::google)},
      {"Search Google", "search google", T::webSearch, A::webSearch(E::google)},
      {"Ask Google", "ask google", T::webSearch, A::webSearch(E::google)},
      {"DuckDuckGo Search", "duck", T::webSearch, A::webSearch(E::duckduckgo), false},
      {"Ask Claude", "ask claude", T::aiChat, A::aiChat(S::claude)},
      {"Ask ChatGPT", "ask chatgpt", T::aiChat, A::aiChat(S::chatgpt)},
      {"Ask GPT", "ask gpt", T::aiChat, A::aiChat(S::chatgpt)},
      {"Ask Perplexity", "ask perplexity", T::aiChat, A::aiChat(S::perplexity)},
      {"Search Perplexity", "search perplexity", T::aiChat, A::aiChat(S::perplexity)},
      {"Open Finder", "open finder", T::launchApp, A::openApp("com.apple.finder", "Finder")},
      {"Open Safari", "open safari", T::launchApp, A::openApp("com.apple.Safari", "Safari")},
      {"Open Chrome", "open chrome", T::launchApp, A::openApp("com.google.Chrome", "Chrome")},
      {"Open Messages", "open messages", T::launchApp, A::openApp("com.apple.MobileSMS", "Messages")},
      {"Open Mail", "open mail", T::launchApp, A::openApp("com.apple.mail", "Mail")},
      {"Open Calendar", "open calendar", T::launchApp, A::openApp("com.apple.iCal", "Calendar")},
      {"Open Notes", "open notes", T::launchApp, A::openApp("com.apple.Notes", "Notes")},
      {"Open Downloads", "open downloads", T::launchApp, A::openURL(downloadsURL)},
      {"Open Applications", "open applications", T::launchApp, A::openURL("file:///usr/share/applications")},
      {"Bing Search", "search bing", T::webSearch, A::webSearch(E::bing)},
      {"YouTube Search", "search youtube", T::webSearch, A::webSearch(E::youtube)},
      {"YouTube", "youtube", T::webSearch, A::webSearch(E::youtube)},
      {"Wikipedia Search", "search wikipedia", T::webSearch, A::webSearch(E::wikipedia)},
      {"Wiki Search", "wiki", T::webSearch, A::webSearch(E::wikipedia)},
      {"Search Reddit", "search reddit", T::webSearch, A::webSearch(E::reddit)},
      {"Spotify Search", "search spotify", T::webSearch, A::webSearch(E::spotify)},
      {"Apple Music Search", "search apple music", T::webSearch, A::webSearch(E::appleMusic)},
      {"Music Search", "search music", T::webSearch, A::webSearch(E::appleMusic)},
      {"Tidal Search", "search tidal", T::webSearch, A::webSearch(E::tidal)},
      {"Open Photos", "open photos", T::launchApp, A::openApp("com.apple.Photos", "Photos")},
      {"Open Xcode", "open xcode", T::launchApp, A::openApp("com.apple.dt.Xcode", "Xcode")},
      {"Open Slack", "open slack", T::launchApp, A::openApp("com.tinyspeck.slackmacgap", "Slack")},
      {"Open Notion", "open notion", T::launchApp, A::openApp("notion.id", "Notion")},
      {"Open Zoom", "open zoom", T::launchApp, A::openApp("us.zoom.xos", "Zoom")},
      {"Open Spotify", "open spotify", T::launchApp, A::openApp("com.spotify.client", "Spotify")},
      {"Open Apple Music", "open apple music", T::launchApp, A::openApp("com.apple.Music", "Music")},
      {"Open Music", "open music", T::launchApp, A::openApp("com.apple.Music", "Music"), false},
      {"Open Tidal", "open tidal", T::launchApp, A::openApp("com.aspiro.tidal", "Tidal")},
      {"Open Discord", "open discord", T::launchApp, A::openApp("com.hnc.Discord", "Discord")},
      {"Open VS Code", "open code", T::launchApp, A::openApp("com.microsoft.VSCode", "VS Code")},
      {"Open Arc", "open arc", T::launchApp, A::openApp("company.thebrowser.Browser", "Arc")},
      {"Open WhatsApp", "open whatsapp", T::launchApp, A::openApp("net.whatsapp.WhatsApp", "WhatsApp")},
      {"Open Telegram", "open telegram", T::launchApp, A::openApp("ru.keepcoder.Telegram", "Telegram")},
      {"Open Obsidian", "open obsidian", T::launchApp, A::openApp("md.obsidian", "Obsidian")},
      {"Open Linear", "open linear", T::launchApp, A::openApp("com.linear", "Linear")},
      {"Open Premiere Pro", "open premiere", T::launchApp, A::openApp("com.adobe.PremierePro.24", "Premiere Pro")},
      {"Open Photoshop", "open photoshop", T::launchApp, A::openApp("com.adobe.Photoshop", "Photoshop")},
      {"Open Ableton Live", "open ableton", T::launchApp, A::openApp("com.ableton.live", "Ableton Live")},
      {"Open DaVinci Resolve", "open resolve", T::launchApp,
       A::openApp("com.blackmagic-design.DaVinciResolve", "DaVinci Resolve")},
      {"Open Final Cut Pro", "open final cut", T::launchApp, A::openApp("com.apple.FinalCut", "Final Cut Pro")},
      {"Open Logic Pro", "open logic", T::launchApp, A::openApp("com.apple.logic10", "Logic Pro")},
      {"WiFi Settings", "open wifi settings", T::custom, A::openSystemSettings(P::wifi)},
      {"WiFi", "open wifi", T::custom, A::openSystemSettings(P::wifi)},
      {"Bluetooth Settings", "open bluetooth settings", T::custom, A::openSystemSettings(P::bluetooth)},
      {"Bluetooth", "open bluetooth", T::custom, A::openSystemSettings(P::bluetooth)},
      {"Sound Settings", "open sound settings", T::custom, A::openSystemSettings(P::sound)},
      {"Display Settings", "open display settings", T::custom, A::openSystemSettings(P::displays)},
      {"Privacy Settings", "open privacy settings", T::custom, A::openSystemSettings(P::privacy)},
      {"Accessibility Settings", "open accessibility settings", T::custom,
       A::openSystemSettings(P::accessibility)},
      {"Keyboard Settings", "open keyboard settings", T::custom, A::openSystemSettings(P::keyboard)},
      {"Trackpad Settings", "open trackpad settings", T::custom, A::openSystemSettings(P::trackpad)},
  };
  std::vector<QuickAction> out;
  out.reserve(table.size());
  for (const auto& b : table)
    out.push_back(QuickAction{platform::Uuid::random(), b.name, b.type, QuickActionTrigger{b.phrase}, b.action,
                              b.enabled, true, false});
  return out;
}

}  // namespace zorel

// JSON form of a quick action (one object per record, in an array):
//
//   {"id": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "name": "Search Google",
//    "type": "Web Search", "trigger": {"prefix": {"_0": "search google"}},
//    "action": {"webSearch": {"engine": "google"}},
//    "isEnabled": true, "preventDefaultTyping": true, "isUserDefined": false}
//
// Every key is written; "isUserDefined" may be missing or null when read
// (false). An action or trigger object must name exactly one known case;
// unknown keys are ignored.
#include "quickactions/QuickAction.h"

#include <nlohmann/json.hpp>

#include "quickactions/QuickActionURLBuilder.h"

namespace zorel {

namespace {

using nlohmann::json;

constexpr std::string_view kTypeRaw[] = {"Web Search", "AI Chat", "Launch App", "Custom"};
constexpr std::string_view kEngineRaw[] = {"google", "duckduckgo", "bing",    "youtube", "wikipedia",
                                           "reddit", "spotify",    "appleMusic", "tidal"};
constexpr std::string_view kServiceRaw[] = {"claude", "chatgpt", "perplexity"};
constexpr std::string_view kPaneRaw[] = {
    "com.apple.wifi-settings-extension",     "com.apple.BluetoothSettings",
    "com.apple.Sound-Settings.extension",    "com.apple.Displays-Settings.extension",
    "com.apple.preference.security",         "com.apple.preference.universalaccess",
    "com.apple.Keyboard-Settings.extension", "com.apple.Trackpad-Settings.extension"};
constexpr std::string_view kPaneName[] = {"Wi-Fi",         "Bluetooth", "Sound",    "Displays",
                                          "Privacy & Security", "Accessibility", "Keyboard", "Trackpad"};

template <class E, std::size_t N>
std::optional<E> fromRaw(const std::string_view (&table)[N], std::string_view raw) {
  for (std::size_t i = 0; i < N; ++i)
    if (table[i] == raw) return static_cast<E>(i);
  return std::nullopt;
}

// The public web hosts and pages of the search engines and chat sites.
struct SearchPage {
  std::string_view base;  // scheme, host and path
  std::string_view key;   // query item; empty: the query is the last path segment
};
constexpr SearchPage kSearchPages[] = {
    {"https://www.google.com/search", "q"},
    {"https://duckduckgo.com/", "q"},
    {"https://www.bing.com/search", "q"},
    {"https://www.youtube.com/results", "search_query"},
    {"https://en.wikipedia.org/wiki/Special:Search", "search"},
    {"https://www.reddit.com/search/", "q"},
    {"https://open.spotify.com/search/", ""},
    {"https://music.apple.com/search", "term"},
    {"https://listen.tidal.com/search", "q"},
};
constexpr std::string_view kChatPages[] = {"https://claude.ai/new", "https://chatgpt.com/",
                                           "https://www.perplexity.ai/"};

// First letter of each word upper case, the rest lower (ASCII raw values).
std::string capitalized(std::string_view s) {
  std::string out(s);
  bool start = true;
  for (char& c : out) {
    if (c == ' ') {
      start = true;
      continue;
    }
    if (start && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (!start && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    start = false;
  }
  return out;
}

[[noreturn]] void fail(const std::string& why) { throw QuickActionDecodingError(why); }

const json& required(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) fail(std::string("No value associated with key \"") + key + "\".");
  return *it;
}

std::string requiredString(const json& object, const char* key) {
  const json& v = required(object, key);
  if (!v.is_string()) fail(std::string("Expected a string for \"") + key + "\".");
  return v.get<std::string>();
}

bool requiredBool(const json& object, const char* key) {
  const json& v = required(object, key);
  if (!v.is_boolean()) fail(std::string("Expected a Boolean for \"") + key + "\".");
  return v.get<bool>();
}

const json& requiredObject(const json& v, const char* what) {
  if (!v.is_object()) fail(std::string("Expected an object for \"") + what + "\".");
  return v;
}

// The one known case key of an enum-with-payload object.
template <std::size_t N>
std::string_view onlyCase(const json& object, const std::string_view (&cases)[N]) {
  std::string_view found;
  int count = 0;
  for (const auto& name : cases) {
    if (object.contains(std::string(name))) {
      found = name;
      ++count;
    }
  }
  if (count != 1) fail("Invalid number of keys found, expected one.");
  return found;
}

constexpr std::string_view kActionCases[] = {"webSearch", "openApp", "openURL", "aiChat", "typeText",
                                             "openSystemSettings"};
constexpr std::string_view kTriggerCases[] = {"prefix"};

json encodeAction(const QuickActionAction& a) {
  return std::visit(
      [](const auto& v) -> json {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, QuickActionAction::WebSearch>)
          return {{"webSearch", {{"engine", rawValue(v.engine)}}}};
        else if constexpr (std::is_same_v<T, QuickActionAction::OpenApp>)
          return {{"openApp", {{"bundleId", v.bundleId}, {"appName", v.appName}}}};
        else if constexpr (std::is_same_v<T, QuickActionAction::OpenURL>)
          return {{"openURL", {{"url", v.url}}}};
        else if constexpr (std::is_same_v<T, QuickActionAction::AIChat>)
          return {{"aiChat", {{"service", rawValue(v.service)}}}};
        else if constexpr (std::is_same_v<T, QuickActionAction::TypeText>)
          return {{"typeText", {{"text", v.text}}}};
        else
          return {{"openSystemSettings", {{"pane", rawValue(v.pane)}}}};
      },
      a.value);
}

QuickActionAction decodeAction(const json& v) {
  const json& object = requiredObject(v, "action");
  const std::string_view which = onlyCase(object, kActionCases);
  const json& payload = requiredObject(object.at(std::string(which)), std::string(which).c_str());
  if (which == "webSearch") {
    auto e = searchEngineFromRaw(requiredString(payload, "engine"));
    if (!e) fail("Cannot initialize SearchEngine from invalid String value");
    return QuickActionAction::webSearch(*e);
  }
  if (which == "openApp")
    return QuickActionAction::openApp(requiredString(payload, "bundleId"), requiredString(payload, "appName"));
  if (which == "openURL") return QuickActionAction::openURL(requiredString(payload, "url"));
  if (which == "aiChat") {
    auto s = aiServiceFromRaw(requiredString(payload, "service"));
    if (!s) fail("Cannot initialize AIService from invalid String value");
    return QuickActionAction::aiChat(*s);
  }
  if (which == "typeText") return QuickActionAction::typeText(requiredString(payload, "text"));
  auto p = systemSettingsPaneFromRaw(requiredString(payload, "pane"));
  if (!p) fail("Cannot initialize SystemSettingsPane from invalid String value");
  return QuickActionAction::openSystemSettings(*p);
}

json encodeRecord(const QuickAction& a) {
  return {{"id", a.id.toString()},
          {"name", a.name},
          {"type", rawValue(a.type)},
          {"trigger", {{"prefix", {{"_0", a.trigger.prefix}}}}},
          {"action", encodeAction(a.action)},
          {"isEnabled", a.isEnabled},
          {"preventDefaultTyping", a.preventDefaultTyping},
          {"isUserDefined", a.isUserDefined}};
}

QuickAction decodeRecord(const json& v) {
  const json& object = requiredObject(v, "quick action");
  QuickAction a;
  auto id = platform::Uuid::parse(requiredString(object, "id"));
  if (!id) fail("Attempted to decode UUID from invalid UUID string.");
  a.id = *id;
  a.name = requiredString(object, "name");
  auto type = quickActionTypeFromRaw(requiredString(object, "type"));
  if (!type) fail("Cannot initialize QuickActionType from invalid String value");
  a.type = *type;
  const json& trigger = requiredObject(required(object, "trigger"), "trigger");
  onlyCase(trigger, kTriggerCases);
  a.trigger.prefix = requiredString(requiredObject(trigger.at("prefix"), "prefix"), "_0");
  a.action = decodeAction(required(object, "action"));
  a.isEnabled = requiredBool(object, "isEnabled");
  a.preventDefaultTyping = requiredBool(object, "preventDefaultTyping");
  auto user = object.find("isUserDefined");
  if (user != object.end() && !user->is_null()) {
    if (!user->is_boolean()) fail("Expected a Boolean for \"isUserDefined\".");
    a.isUserDefined = user->get<bool>();
  }
  return a;
}

json parse(std::string_view text) {
  json v = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (v.is_discarded()) fail("The given data was not valid JSON.");
  return v;
}

}  // namespace

std::string_view rawValue(QuickActionType type) { return kTypeRaw[static_cast<int>(type)]; }
std::string_view rawValue(SearchEngine engine) { return kEngineRaw[static_cast<int>(engine)]; }
std::string_view rawValue(AIService service) { return kServiceRaw[static_cast<int>(service)]; }
std::string_view rawValue(SystemSettingsPane pane) { return kPaneRaw[static_cast<int>(pane)]; }
std::optional<QuickActionType> quickActionTypeFromRaw(std::string_view raw) {
  return fromRaw<QuickActionType>(kTypeRaw, raw);
}
std::optional<SearchEngine> searchEngineFromRaw(std::string_view raw) { return fromRaw<SearchEngine>(kEngineRaw, raw); }
std::optional<AIService> aiServiceFromRaw(std::string_view raw) { return fromRaw<AIService>(kServiceRaw, raw); }
std::optional<SystemSettingsPane> systemSettingsPaneFromRaw(std::string_view raw) {
  return fromRaw<SystemSettingsPane>(kPaneRaw, raw);
}
std::string_view displayName(SystemSettingsPane pane) { return kPaneName[static_cast<int>(pane)]; }

std::string searchURL(SearchEngine engine, std::string_view query) {
  const SearchPage& page = kSearchPages[static_cast<int>(engine)];
  const std::string encoded = QuickActionURLBuilder::percentEncoded(query);
  if (page.key.empty()) return std::string(page.base) + encoded;
  return std::string(page.base) + "?" + std::string(page.key) + "=" + encoded;
}

std::string chatURL(AIService service, std::string_view prompt) {
  return std::string(kChatPages[static_cast<int>(service)]) + "?q=" + QuickActionURLBuilder::percentEncoded(prompt);
}

std::string settingsURL(SystemSettingsPane pane) {
  return "x-apple.systempreferences:" + std::string(rawValue(pane));
}

std::string QuickActionAction::summary() const {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, WebSearch>)
          return "Search " + capitalized(rawValue(v.engine));
        else if constexpr (std::is_same_v<T, OpenApp>)
          return "Open " + v.appName;
        else if constexpr (std::is_same_v<T, OpenURL>)
          return "Open URL";
        else if constexpr (std::is_same_v<T, AIChat>)
          return "Ask " + capitalized(rawValue(v.service));
        else if constexpr (std::is_same_v<T, TypeText>)
          return "Type: " + v.text;
        else
          return "Open " + std::string(displayName(v.pane)) + " Settings";
      },
      value);
}

std::string encodeQuickAction(const QuickAction& action) { return encodeRecord(action).dump(); }

QuickAction decodeQuickAction(std::string_view text) { return decodeRecord(parse(text)); }

std::string encodeQuickActions(const std::vector<QuickAction>& actions) {
  json array = json::array();
  for (const auto& a : actions) array.push_back(encodeRecord(a));
  return array.dump();
}

std::vector<QuickAction> decodeQuickActions(std::string_view text) {
  const json v = parse(text);
  if (!v.is_array()) fail("Expected to decode Array but found another kind of value.");
  std::vector<QuickAction> out;
  out.reserve(v.size());
  for (const auto& item : v) out.push_back(decodeRecord(item));
  return out;
}

}  // namespace zorel

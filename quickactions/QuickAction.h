// A quick action: a spoken phrase bound to something the application does
// instead of, or before, typing a dictation (search the web, open an
// application, a link or an AI chat site, type a fixed text, open a settings
// pane), with its JSON form and the links the search, chat and settings
// actions open.
//
//   QuickAction a{platform::Uuid::random(), "Search Google", QuickActionType::webSearch,
//                 QuickActionTrigger{"search google"}, QuickActionAction::webSearch(SearchEngine::google),
//                 true, true, false};
//   searchURL(SearchEngine::google, "cats & dogs");  // https://www.google.com/search?q=cats%20%26%20dogs
//   auto list = decodeQuickActions(encodeQuickActions({a}));
//
// Plain values; thread-compatible. The encoders and URL builders are pure and
// thread-safe.
#pragma once

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/persistence/Uuid.h"

namespace zorel {

enum class QuickActionType { webSearch, aiChat, launchApp, custom };

enum class SearchEngine { google, duckduckgo, bing, youtube, wikipedia, reddit, spotify, appleMusic, tidal };
inline constexpr std::array<SearchEngine, 9> kAllSearchEngines{
    SearchEngine::google,  SearchEngine::duckduckgo, SearchEngine::bing,
    SearchEngine::youtube, SearchEngine::wikipedia,  SearchEngine::reddit,
    SearchEngine::spotify, SearchEngine::appleMusic, SearchEngine::tidal};

enum class AIService { claude, chatgpt, perplexity };
inline constexpr std::array<AIService, 3> kAllAIServices{AIService::claude, AIService::chatgpt, AIService::perplexity};

enum class SystemSettingsPane { wifi, bluetooth, sound, displays, privacy, accessibility, keyboard, trackpad };
inline constexpr std::array<SystemSettingsPane, 8> kAllSystemSettingsPanes{
    SystemSettingsPane::wifi,    SystemSettingsPane::bluetooth,     SystemSettingsPane::sound,
    SystemSettingsPane::displays, SystemSettingsPane::privacy,      SystemSettingsPane::accessibility,
    SystemSettingsPane::keyboard, SystemSettingsPane::trackpad};

// Raw values: what the stored JSON holds. Parsing is exact (case-sensitive).
std::string_view rawValue(QuickActionType type);
std::string_view rawValue(SearchEngine engine);
std::string_view rawValue(AIService service);
// The pane's identifier, e.g. "com.apple.wifi-settings-extension"; kept as the
// stored form so lists move between machines unchanged.
std::string_view rawValue(SystemSettingsPane pane);
std::optional<QuickActionType> quickActionTypeFromRaw(std::string_view raw);
std::optional<SearchEngine> searchEngineFromRaw(std::string_view raw);
std::optional<AIService> aiServiceFromRaw(std::string_view raw);
std::optional<SystemSettingsPane> systemSettingsPaneFromRaw(std::string_view raw);

// "Wi-Fi", "Bluetooth", "Sound", "Displays", "Privacy & Security",
// "Accessibility", "Keyboard", "Trackpad".
std::string_view displayName(SystemSettingsPane pane);

// The https search page of the engine for the query; the query is the one
// value of the engine's query item (Spotify: the last path segment). Never
// fails; an empty query gives the empty item.
std::string searchURL(SearchEngine engine, std::string_view query);
// The https chat page of the service with the prompt as its "q" item.
std::string chatURL(AIService service, std::string_view prompt);
// "x-apple.systempreferences:" + the pane's identifier. Kept for the record
// and the analytics label; the engine opens panes through the desktop's own
// settings application, as nothing on Linux handles this scheme.
std::string settingsURL(SystemSettingsPane pane);

// The spoken phrase that triggers an action, stored verbatim; all
// normalisation happens when matching.
struct QuickActionTrigger {
  std::string prefix;
  bool operator==(const QuickActionTrigger&) const = default;
};

struct QuickActionAction {
  struct WebSearch {
    SearchEngine engine;
    bool operator==(const WebSearch&) const = default;
  };
  struct OpenApp {
    std::string bundleId;
    std::string appName;
    bool operator==(const OpenApp&) const = default;
  };
  struct OpenURL {
    std::string url;  // kept as typed, not parsed
    bool operator==(const OpenURL&) const = default;
  };
  struct AIChat {
    AIService service;
    bool operator==(const AIChat&) const = default;
  };
  struct TypeText {
    std::string text;
    bool operator==(const TypeText&) const = default;
  };
  struct OpenSystemSettings {
    SystemSettingsPane pane;
    bool operator==(const OpenSystemSettings&) const = default;
  };
  std::variant<WebSearch, OpenApp, OpenURL, AIChat, TypeText, OpenSystemSettings> value;

  static QuickActionAction webSearch(SearchEngine e) { return {WebSearch{e}}; }
  static QuickActionAction openApp(std::string bundleId, std::string appName) {
    return {OpenApp{std::move(bundleId), std::move(appName)}};
  }
  static QuickActionAction openURL(std::string url) { return {OpenURL{std::move(url)}}; }
  static QuickActionAction aiChat(AIService s) { return {AIChat{s}}; }
  static QuickActionAction typeText(std::string text) { return {TypeText{std::move(text)}}; }
  static QuickActionAction openSystemSettings(SystemSettingsPane p) { return {OpenSystemSettings{p}}; }

  template <class T>
  const T* as() const { return std::get_if<T>(&value); }

  // The short label of the action ("Search Google", "Open Slack", "Open URL",
  // "Ask Chatgpt", "Type: …", "Open Wi-Fi Settings"); the analytics event of a
  // triggered action carries it. The link of an openURL is never shown.
  std::string summary() const;

  bool operator==(const QuickActionAction&) const = default;
};

struct QuickAction {
  platform::Uuid id;
  std::string name;
  QuickActionType type = QuickActionType::custom;
  QuickActionTrigger trigger;
  QuickActionAction action;
  bool isEnabled = true;
  bool preventDefaultTyping = true;
  bool isUserDefined = false;

  bool operator==(const QuickAction&) const = default;
};

// A stored list that breaks a rule of the JSON form; the whole list fails.
class QuickActionDecodingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The JSON array of the records, every key written (see QuickAction.cpp for
// the form). Decoding throws QuickActionDecodingError.
std::string encodeQuickActions(const std::vector<QuickAction>& actions);
std::vector<QuickAction> decodeQuickActions(std::string_view json);
std::string encodeQuickAction(const QuickAction& action);
QuickAction decodeQuickAction(std::string_view json);

}  // namespace zorel

#include "quickactions/QuickAction.h"

#include <gtest/gtest.h>

#include <QUrl>
#include <QUrlQuery>

#include "quickactions/QuickActionStore.h"

namespace zorel {
namespace {

std::string record(std::string_view overrides) {
  // A valid record with the given keys replaced or added; "-key" drops a key.
  std::string base = R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"Search Google","type":"Web Search",)"
                     R"("trigger":{"prefix":{"_0":"search google"}},"action":{"webSearch":{"engine":"google"}},)"
                     R"("isEnabled":true,"preventDefaultTyping":true)";
  return base + std::string(overrides) + "}";
}

TEST(QuickActionJson, DecodingCases) {
  struct Case {
    const char* what;
    std::string json;
    bool decodes;
    const char* error = nullptr;
  };
  const Case cases[] = {
      {"plain record", record(""), true},
      {"isUserDefined null", record(R"(,"isUserDefined":null)"), true},
      {"lower-case id", R"({"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","name":"n","type":"Custom",)"
                        R"("trigger":{"prefix":{"_0":"x"}},"action":{"typeText":{"text":"t"}},)"
                        R"("isEnabled":true,"preventDefaultTyping":false})", true},
      {"unknown keys ignored", record(R"(,"colour":"red")"), true},
      {"case key plus unknown key", R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"n","type":"Custom",)"
                                    R"("trigger":{"prefix":{"_0":"x"}},"action":{"openURL":{"url":"u"},"x":{}},)"
                                    R"("isEnabled":true,"preventDefaultTyping":true})", true},
      {"two case keys", R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"n","type":"Custom",)"
                        R"("trigger":{"prefix":{"_0":"x"}},"action":{"openURL":{"url":"u"},"typeText":{"text":"t"}},)"
                        R"("isEnabled":true,"preventDefaultTyping":true})",
       false, "Invalid number of keys found, expected one."},
      {"empty action", R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"n","type":"Custom",)"
                       R"("trigger":{"prefix":{"_0":"x"}},"action":{},"isEnabled":true,"preventDefaultTyping":true})",
       false, "Invalid number of keys found, expected one."},
      {"only unknown action keys", R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"n","type":"Custom",)"
                                   R"("trigger":{"prefix":{"_0":"x"}},"action":{"launch":{}},)"
                                   R"("isEnabled":true,"preventDefaultTyping":true})",
       false, "Invalid number of keys found, expected one."},
      {"flat trigger", R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"n","type":"Custom",)"
                       R"("trigger":{"prefix":"search google"},"action":{"typeText":{"text":"t"}},)"
                       R"("isEnabled":true,"preventDefaultTyping":true})", false},
      {"type in other case", R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"n","type":"Web search",)"
                             R"("trigger":{"prefix":{"_0":"x"}},"action":{"webSearch":{"engine":"google"}},)"
                             R"("isEnabled":true,"preventDefaultTyping":true})", false},
      {"engine DuckDuckGo", R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"n","type":"Web Search",)"
                            R"("trigger":{"prefix":{"_0":"x"}},"action":{"webSearch":{"engine":"DuckDuckGo"}},)"
                            R"("isEnabled":true,"preventDefaultTyping":true})", false},
      {"pane by case name", R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"n","type":"Custom",)"
                            R"("trigger":{"prefix":{"_0":"x"}},"action":{"openSystemSettings":{"pane":"wifi"}},)"
                            R"("isEnabled":true,"preventDefaultTyping":true})", false},
      {"pane by identifier", R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"n","type":"Custom",)"
                             R"("trigger":{"prefix":{"_0":"x"}},)"
                             R"("action":{"openSystemSettings":{"pane":"com.apple.wifi-settings-extension"}},)"
                             R"("isEnabled":true,"preventDefaultTyping":true})", true},
      {"bad id", R"({"id":"not-a-uuid","name":"n","type":"Custom","trigger":{"prefix":{"_0":"x"}},)"
                 R"("action":{"typeText":{"text":"t"}},"isEnabled":true,"preventDefaultTyping":true})", false},
      {"missing payload field", R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"n","type":"Custom",)"
                                R"("trigger":{"prefix":{"_0":"x"}},"action":{"openApp":{"bundleId":"b"}},)"
                                R"("isEnabled":true,"preventDefaultTyping":true})", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.decodes) {
      EXPECT_NO_THROW(decodeQuickAction(c.json));
      continue;
    }
    try {
      decodeQuickAction(c.json);
      ADD_FAILURE() << "decoded";
    } catch (const QuickActionDecodingError& e) {
      if (c.error) {
        EXPECT_STREQ(e.what(), c.error);
      }
    }
  }
  EXPECT_FALSE(decodeQuickAction(record(R"(,"isUserDefined":null)")).isUserDefined);
}

TEST(QuickActionJson, RequiredFlagsAndMissingUserDefined) {
  const std::string noEnabled =
      R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"n","type":"Custom","trigger":{"prefix":{"_0":"x"}},)"
      R"("action":{"typeText":{"text":"t"}},"preventDefaultTyping":true})";
  const std::string noPrevent =
      R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"n","type":"Custom","trigger":{"prefix":{"_0":"x"}},)"
      R"("action":{"typeText":{"text":"t"}},"isEnabled":true})";
  EXPECT_THROW(decodeQuickAction(noEnabled), QuickActionDecodingError);
  EXPECT_THROW(decodeQuickAction(noPrevent), QuickActionDecodingError);
  const auto a = decodeQuickAction(record(""));
  EXPECT_FALSE(a.isUserDefined);
  EXPECT_EQ(a.id.toString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  EXPECT_EQ(a.action, QuickActionAction::webSearch(SearchEngine::google));
}

TEST(QuickActionJson, EveryBuiltInAndEveryActionKindRoundTrips) {
  auto list = QuickActionStore::defaultActions("file:///home/me/Downloads");
  list.push_back({platform::Uuid::random(), "Custom command", QuickActionType::custom, {"say hi"},
                  QuickActionAction::typeText("hello \"there\"\n"), false, false, true});
  const std::string json = encodeQuickActions(list);
  EXPECT_EQ(decodeQuickActions(json), list);
  // Every key is written, the user-defined flag included, in the nested forms.
  const std::string one = encodeQuickAction(list.front());
  EXPECT_NE(one.find(R"("isUserDefined":false)"), std::string::npos);
  EXPECT_NE(one.find(R"("trigger":{"prefix":{"_0":"google"}})"), std::string::npos);
  EXPECT_NE(one.find(R"("action":{"webSearch":{"engine":"google"}})"), std::string::npos);
  EXPECT_THROW(decodeQuickActions("{}"), QuickActionDecodingError);
  EXPECT_THROW(decodeQuickActions("[1"), QuickActionDecodingError);
}

// The one value of `key` in the URL's query, decoded.
std::string queryValue(const std::string& url, const char* key) {
  const QUrlQuery q(QUrl(QString::fromStdString(url)));
  EXPECT_EQ(q.allQueryItemValues(key).size(), 1) << url;
  return q.queryItemValue(key, QUrl::FullyDecoded).toStdString();
}

TEST(QuickActionLinks, SearchChatAndSettingsLinks) {
  const std::string google = searchURL(SearchEngine::google, "cats & dogs");
  EXPECT_EQ(google, "https://www.google.com/search?q=cats%20%26%20dogs");
  EXPECT_EQ(queryValue(google, "q"), "cats & dogs");
  EXPECT_EQ(queryValue(searchURL(SearchEngine::youtube, "a=b+c"), "search_query"), "a=b+c");
  EXPECT_EQ(queryValue(searchURL(SearchEngine::wikipedia, "Zürich"), "search"), "Zürich");
  EXPECT_EQ(queryValue(searchURL(SearchEngine::appleMusic, ""), "term"), "");
  EXPECT_EQ(searchURL(SearchEngine::spotify, "lo-fi beats"), "https://open.spotify.com/search/lo-fi%20beats");
  EXPECT_EQ(searchURL(SearchEngine::spotify, "AC/DC"), "https://open.spotify.com/search/AC%2FDC");
  EXPECT_EQ(searchURL(SearchEngine::spotify, ""), "https://open.spotify.com/search/");
  for (auto e : kAllSearchEngines) EXPECT_TRUE(searchURL(e, "x").starts_with("https://")) << rawValue(e);
  EXPECT_EQ(queryValue(chatURL(AIService::claude, "why?"), "q"), "why?");
  EXPECT_TRUE(chatURL(AIService::claude, "x").starts_with("https://claude.ai/new?"));
  EXPECT_EQ(settingsURL(SystemSettingsPane::wifi), "x-apple.systempreferences:com.apple.wifi-settings-extension");
}

TEST(QuickActionLinks, Summaries) {
  const std::pair<QuickActionAction, const char*> cases[] = {
      {QuickActionAction::webSearch(SearchEngine::appleMusic), "Search Applemusic"},
      {QuickActionAction::webSearch(SearchEngine::duckduckgo), "Search Duckduckgo"},
      {QuickActionAction::openApp("com.tinyspeck.slackmacgap", "Slack"), "Open Slack"},
      {QuickActionAction::openURL("https://secret.example/token"), "Open URL"},
      {QuickActionAction::aiChat(AIService::chatgpt), "Ask Chatgpt"},
      {QuickActionAction::typeText("Best, Sam"), "Type: Best, Sam"},
      {QuickActionAction::openSystemSettings(SystemSettingsPane::wifi), "Open Wi-Fi Settings"},
      {QuickActionAction::openSystemSettings(SystemSettingsPane::privacy), "Open Privacy & Security Settings"},
  };
  for (const auto& [action, label] : cases) EXPECT_EQ(action.summary(), label);
}

}  // namespace
}  // namespace zorel

#include "quickactions/QuickActionStore.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/defaults/InMemoryUserDefaults.h"

namespace zorel {
namespace {

class QuickActionStoreTest : public ::testing::Test {
 protected:
  std::unique_ptr<QuickActionStore> open() {
    lines.clear();
    return std::make_unique<QuickActionStore>(QuickActionStore::Environment{
        defaults, [this](const std::string& l) { lines.push_back(l); },
        [] { return std::string("file:///home/me/Downloads"); }});
  }
  void storeList(const std::vector<QuickAction>& list) {
    const auto json = encodeQuickActions(list);
    defaults.set(QuickActionStore::kUserDefaultsKey, platform::DefaultsData(json.begin(), json.end()));
  }
  std::vector<QuickAction> stored() const {
    const auto data = defaults.dataValue(QuickActionStore::kUserDefaultsKey);
    return decodeQuickActions(std::string(data->begin(), data->end()));
  }
  static const QuickAction* named(const std::vector<QuickAction>& list, std::string_view name) {
    auto it = std::find_if(list.begin(), list.end(), [&](const QuickAction& a) { return a.name == name; });
    return it == list.end() ? nullptr : &*it;
  }

  platform::InMemoryUserDefaults defaults;
  std::vector<std::string> lines;
};

TEST_F(QuickActionStoreTest, FirstStartWritesTheBuiltIns) {
  auto store = open();
  const auto& list = store->quickActions();
  ASSERT_EQ(list.size(), 60u);
  EXPECT_EQ(list.front().name, "Google Search");
  EXPECT_EQ(list.back().name, "Trackpad Settings");
  for (const auto& a : list) {
    EXPECT_EQ(a.isEnabled, a.name != "DuckDuckGo Search" && a.name != "Open Music") << a.name;
    EXPECT_TRUE(a.preventDefaultTyping);
    EXPECT_FALSE(a.isUserDefined);
  }
  EXPECT_EQ(named(list, "Open Downloads")->action, QuickActionAction::openURL("file:///home/me/Downloads"));
  EXPECT_EQ(stored(), list);
  EXPECT_EQ(defaults.integerValue(QuickActionStore::kVersionKey), 10);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "📦 QuickActionStore initialized. Loaded 0 quick actions from UserDefaults.",
                       "📦 No quick actions found. Creating 60 default quick actions...",
                       "✅ Default quick actions created and saved.", "📦 QuickActionStore ready. Total: 60 quick actions."}));
}

TEST_F(QuickActionStoreTest, AStoredEmptyArrayIsFilledLikeAFirstStart) {
  storeList({});
  EXPECT_EQ(open()->quickActions().size(), 60u);
  EXPECT_EQ(stored().size(), 60u);
}

TEST_F(QuickActionStoreTest, AnUnreadableListIsKeptAsideBeforeTheBuiltInsReplaceIt) {
  const std::string broken = R"([{"id":"nope"}])";
  defaults.set(QuickActionStore::kUserDefaultsKey, platform::DefaultsData(broken.begin(), broken.end()));
  auto store = open();
  EXPECT_EQ(store->quickActions().size(), 60u);
  const auto aside = defaults.dataValue(QuickActionStore::kUnreadableKey);
  ASSERT_TRUE(aside);
  EXPECT_EQ(std::string(aside->begin(), aside->end()), broken);
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const auto& l) { return l.starts_with("❌"); }));
}

TEST_F(QuickActionStoreTest, MigrationAddsMissingBuiltInsByNameAndTurnsOffTheAmbiguousPhrases) {
  auto builtIns = QuickActionStore::defaultActions("file:///x");
  auto openMusic = *named(builtIns, "Open Music");
  openMusic.isEnabled = true;
  auto duck = *named(builtIns, "DuckDuckGo Search");
  duck.isEnabled = true;
  auto renamed = *named(builtIns, "Search Google");
  renamed.name = "Google It";  // an older name of a built-in
  QuickAction custom{platform::Uuid::random(), "Custom command", QuickActionType::custom, {"tracker"},
                     QuickActionAction::openURL("tracker.example"), true, true, true};
  storeList({custom, openMusic, duck, renamed});

  auto store = open();
  const auto& list = store->quickActions();
  EXPECT_EQ(list.size(), 4u + 58u);
  EXPECT_EQ(list[0], custom);
  EXPECT_EQ(list[3].name, "Google It");
  EXPECT_FALSE(list[1].isEnabled);
  EXPECT_FALSE(list[2].isEnabled);
  EXPECT_EQ(list[4].name, "Google Search");  // appended in built-in order
  EXPECT_TRUE(named(list, "Search Google"));
  EXPECT_EQ(stored(), list);
  EXPECT_EQ(defaults.integerValue(QuickActionStore::kVersionKey), 10);
  EXPECT_EQ(lines[2], "📦 Migrating quick actions from version 1 to 10");
  EXPECT_EQ(lines[3], "✅ Adding 58 new quick actions:");
  EXPECT_EQ(lines[4], "   - Google Search");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "✅ Disabled ambiguous 'Open Music' quick action during migration"),
            lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "✅ Disabled the bare 'duck' search trigger during migration"),
            lines.end());
}

TEST_F(QuickActionStoreTest, MigrationLeavesLookAlikesAndCurrentVersionsAlone) {
  auto builtIns = QuickActionStore::defaultActions("file:///x");
  auto music = *named(builtIns, "Open Music");
  music.isEnabled = true;
  music.trigger.prefix = "play music";
  auto duck = *named(builtIns, "DuckDuckGo Search");
  duck.isEnabled = true;
  duck.trigger.prefix = "duck duck";
  storeList({music, duck});
  defaults.set(QuickActionStore::kVersionKey, std::int64_t{3});
  auto store = open();
  EXPECT_TRUE(store->quickActions()[0].isEnabled);
  EXPECT_TRUE(store->quickActions()[1].isEnabled);

  // Version 10 or later: used as stored, nothing written.
  auto one = *named(builtIns, "Open Music");
  one.isEnabled = true;
  storeList({one});
  defaults.set(QuickActionStore::kVersionKey, std::int64_t{10});
  const auto before = defaults.dataValue(QuickActionStore::kUserDefaultsKey);
  auto current = open();
  EXPECT_EQ(current->quickActions(), std::vector<QuickAction>{one});
  EXPECT_EQ(defaults.dataValue(QuickActionStore::kUserDefaultsKey), before);
}

TEST_F(QuickActionStoreTest, EditingCustomCommands) {
  auto store = open();
  const auto a = store->addCustomAction();
  const auto b = store->addCustomAction();
  EXPECT_NE(a.id, b.id);
  EXPECT_EQ(a.name, "Custom command");
  EXPECT_EQ(a.trigger.prefix, "");
  EXPECT_EQ(stored().size(), 62u);

  store->updateCustomAction(a.id, "  Open My Tracker\n", " tracker.example/{text} ");
  auto mine = store->userDefinedActions();
  ASSERT_EQ(mine.size(), 2u);
  EXPECT_EQ(mine[0].trigger.prefix, "Open My Tracker");
  EXPECT_EQ(mine[0].action, QuickActionAction::openURL("tracker.example/{text}"));
  EXPECT_EQ(stored()[60], mine[0]);

  // The same texts again write nothing.
  int writes = 0;
  defaults.addObserver([&](const std::string&) { ++writes; });
  store->updateCustomAction(a.id, "Open My Tracker", "tracker.example/{text}");
  EXPECT_EQ(writes, 0);

  // A disabled command stays disabled when edited; unknown ids change nothing.
  auto list = store->quickActions();
  list[61].isEnabled = false;
  store->published() = list;
  store->updateCustomAction(b.id, "note", "notes.example");
  EXPECT_FALSE(store->quickActions()[61].isEnabled);
  store->updateCustomAction(platform::Uuid::random(), "x", "y");
  EXPECT_EQ(store->quickActions().size(), 62u);

  store->deleteAction(a.id);
  EXPECT_EQ(store->userDefinedActions().size(), 1u);
  EXPECT_EQ(store->userDefinedActions()[0].id, b.id);
  EXPECT_EQ(store->quickActions()[59].name, "Trackpad Settings");
  EXPECT_EQ(stored(), store->quickActions());
}

}  // namespace
}  // namespace zorel

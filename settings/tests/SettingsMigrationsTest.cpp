// The one-shot settings migrations, run through the store's initialiser as on
// a real launch (not under tests unless a case says so).
#include "SettingsTestFixture.h"

#include "platform/log/RecordingLogSink.h"

namespace zorel::testing {
namespace {

using Key = SettingsStore::Key;
using Marker = SettingsStore::MigrationMarker;
using platform::DefaultsValue;

class SettingsMigrationsTest : public SettingsFixture {};

TEST_F(SettingsMigrationsTest, FirstLaunchOfANewUser) {
  makeStore(/*underTests=*/false);
  EXPECT_EQ(defaults_.stringValue(Key::selectedVoiceModel), "Parakeet Ultra");
  EXPECT_EQ(defaults_.boolValue(Key::ctcVocabularyBoostingEnabled), true);
  EXPECT_FALSE(defaults_.contains(Key::hotkeyShortcut));
  EXPECT_FALSE(defaults_.contains(Key::languageMode));
  EXPECT_EQ(defaults_.stringValue(Key::ultraDefaultMigrationV1), "not_needed");
  EXPECT_TRUE(recorded_.boostingDisabled.empty());
  // Every marker is set after one launch.
  for (auto m : {Marker::languageMode, Marker::voiceModelPicker, Marker::customModelFilled,
                 Marker::deprecatedFeatureToggles, Marker::enhanceHotkey, Marker::legacyDefaultHotkey,
                 Marker::hiddenCTCVocabularyBoosting, Marker::ctcVocabularyBoostingDefault,
                 Marker::menuBarIconFollowsClipboardHistory,
                 Marker::transcriptionHistoryFollowsHiddenIcon}) {
    EXPECT_EQ(defaults_.boolValue(m), true) << m;
  }
  // A second launch changes nothing.
  auto before = defaults_.snapshot();
  store_.reset();
  makeStore(false);
  EXPECT_EQ(defaults_.snapshot(), before);
}

TEST_F(SettingsMigrationsTest, ExistingUserPastOnboarding) {
  defaults_.set(Key::hasCompletedOnboarding, true);
  auto sink = std::make_shared<platform::RecordingLogSink>();
  platform::ScopedProcessLogSink scope(sink);
  makeStore(false);
  EXPECT_EQ(defaults_.stringValue(Key::languageMode), "englishOnly");
  EXPECT_EQ(defaults_.stringValue(Key::selectedVoiceModel), "Parakeet TDT 0.6B");
  EXPECT_EQ(defaults_.stringValue(Key::ultraDefaultMigrationV1), "pending");
  EXPECT_EQ(defaults_.dataAsText(Key::hotkeyShortcut), R"({"keyCode":61,"modifierFlags":0})");
  EXPECT_EQ(defaults_.boolValue(Key::ctcVocabularyBoostingEnabled), false);
  EXPECT_EQ(recorded_.boostingDisabled, std::vector<std::string>{"hidden_production_toggle_migration"});
  auto lines = sink->records("com.tolqa.zorel2", "UltraMigration");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].message, "event=classified state=pending");
  // The language-mode migration scheduled the analytics refresh.
  advance(0.3);
  EXPECT_EQ(recorded_.analyticsRefreshes, 1);
}

TEST_F(SettingsMigrationsTest, LegacyHotkeyOnlyForTheProductionBundle) {
  defaults_.set(Key::hasCompletedOnboarding, true);
  bundleIdentifier_ = "com.tolqa.zorel2.dev";
  makeStore(false);
  EXPECT_FALSE(defaults_.contains(Key::hotkeyShortcut));
  EXPECT_FALSE(defaults_.contains(Marker::legacyDefaultHotkey));
}

TEST_F(SettingsMigrationsTest, VoiceModelPickerTable) {
  struct Case {
    std::optional<std::string> stored;
    std::optional<std::string> languageMode;
    bool markerSet;
    std::string want;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, false, "Parakeet Ultra"},
      {"Whisper Large", std::nullopt, false, "Parakeet TDT 0.6B"},
      {"Parakeet TDT 0.6B", "multiLanguage", false, "Parakeet v3"},
      {"Parakeet TDT 0.6B", "multiLanguage", true, "Parakeet TDT 0.6B"},
      {"Parakeet TDT 0.6B", "englishOnly", false, "Parakeet TDT 0.6B"},
      {"Parakeet v3", std::nullopt, false, "Parakeet v3"},
      {"Parakeet Ultra", std::nullopt, true, "Parakeet Ultra"},
      {"Parakeet TDT 0.1B", std::nullopt, false, "Parakeet TDT 0.6B"},
      {"Vavevo-2", std::nullopt, false, "Parakeet TDT 0.6B"},
      {"Parakeet TDT-CTC 110M", std::nullopt, false, "Parakeet TDT 0.6B"},
      {"Parakeet EOU", std::nullopt, false, "Parakeet TDT 0.6B"},
      {"Parakeet TDT 1.1B", std::nullopt, false, "Parakeet TDT 0.6B"},
      {"Qwen3 ASR 0.6B", std::nullopt, false, "Parakeet TDT 0.6B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.value_or("(none)"));
    for (const auto& k : defaults_.keys()) defaults_.remove(k);
    if (c.stored) defaults_.set(Key::selectedVoiceModel, *c.stored);
    if (c.languageMode) defaults_.set(Key::languageMode, *c.languageMode);
    if (c.markerSet) defaults_.set(Marker::voiceModelPicker, true);
    makeStore(/*underTests=*/true);  // the classification of the default model is skipped
    EXPECT_EQ(defaults_.stringValue(Key::selectedVoiceModel), c.want);
    EXPECT_EQ(defaults_.boolValue(Marker::voiceModelPicker), true);
    store_.reset();
  }
}

TEST_F(SettingsMigrationsTest, PickerMapsToV3OnceThenKeepsIt) {
  defaults_.set(Key::selectedVoiceModel, "Parakeet TDT 0.6B");
  defaults_.set(Key::languageMode, "multiLanguage");
  makeStore(false);
  EXPECT_EQ(defaults_.stringValue(Key::selectedVoiceModel), "Parakeet v3");
  store_.reset();
  makeStore(false);
  EXPECT_EQ(defaults_.stringValue(Key::selectedVoiceModel), "Parakeet v3");
}

TEST_F(SettingsMigrationsTest, RetiredAIModels) {
  struct Case {
    DefaultsValue stored;
    DefaultsValue want;
  };
  const Case cases[] = {
      {"gpt-4o", "google/gemini-3-flash-preview"},
      {"gpt-4o-mini", "google/gemini-3-flash-preview"},
      {"o3-mini", "google/gemini-3-flash-preview"},
      {"gpt-4-turbo", "google/gemini-3-flash-preview"},
      {"gpt-3.5-turbo", "google/gemini-3-flash-preview"},
      {"gpt-5-nano", "google/gemini-3-flash-preview"},
      {"google/gemini-2.5-flash-lite", "google/gemini-2.5-flash-lite"},
      {"GPT-4o", "GPT-4o"},
      {std::int64_t{4}, std::int64_t{4}},
  };
  for (const auto& c : cases) {
    defaults_.set(Key::selectedAIModel, c.stored);
    makeStore(true);
    EXPECT_EQ(defaults_.object(Key::selectedAIModel), c.want);
    store_.reset();
  }
}

TEST_F(SettingsMigrationsTest, WritingStylesFromLegacyPreferences) {
  defaults_.setData(Key::stylePreferences, R"({"email":"veryCasual","work":"formal","general":"loud"})");
  makeStore(true);
  EXPECT_EQ(defaults_.stringValue(Key::writingStyleEmail), "standard");
  EXPECT_FALSE(defaults_.contains(Key::writingStyleWorkMessages));
  EXPECT_FALSE(defaults_.contains(Key::writingStyleGeneral));
  EXPECT_EQ(defaults_.boolValue(Key::hasConfiguredStyles), true);
  EXPECT_TRUE(defaults_.contains(Key::stylePreferences));
}

TEST_F(SettingsMigrationsTest, WritingStylesTable) {
  struct Case {
    const char* name;
    std::function<void(platform::UserDefaults&)> setup;
    std::map<std::string, std::string> want;  // key -> stored value ("" = absent)
    bool configured;
  };
  const Case cases[] = {
      {"veryCasual in a key becomes standard",
       [](auto& d) { d.set(Key::writingStylePersonalMessages, "veryCasual"); },
       {{"WritingStylePersonalMessages", "standard"}}, true},
      {"a stored key stops the legacy import",
       [](auto& d) {
         d.set(Key::writingStyleGeneral, "bogus");
         d.setData(Key::stylePreferences, R"({"email":"formal"})");
       },
       {{"WritingStyleEmail", ""}, {"WritingStyleGeneral", "bogus"}}, false},
      {"legacy data that is not string to string is ignored",
       [](auto& d) { d.setData(Key::stylePreferences, R"({"email":"formal","general":3})"); },
       {{"WritingStyleEmail", ""}}, false},
      {"undecodable legacy data is ignored",
       [](auto& d) { d.setData(Key::stylePreferences, "not json"); }, {{"WritingStyleEmail", ""}}, false},
      {"legacy data as a string, not data, is ignored",
       [](auto& d) { d.set(Key::stylePreferences, R"({"email":"formal"})"); },
       {{"WritingStyleEmail", ""}}, false},
      {"all four categories",
       [](auto& d) {
         d.setData(Key::stylePreferences,
                   R"({"personalMessages":"excited","workMessages":"casual","email":"formal","general":"veryCasual"})");
       },
       {{"WritingStylePersonalMessages", "excited"},
        {"WritingStyleWorkMessages", "casual"},
        {"WritingStyleEmail", "formal"},
        {"WritingStyleGeneral", "standard"}},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& k : defaults_.keys()) defaults_.remove(k);
    c.setup(defaults_);
    makeStore(true);
    for (const auto& [key, value] : c.want) {
      if (value.empty()) EXPECT_FALSE(defaults_.contains(key)) << key;
      else EXPECT_EQ(defaults_.stringValue(key), value) << key;
    }
    EXPECT_EQ(defaults_.boolOr(Key::hasConfiguredStyles, false), c.configured);
    store_.reset();
  }
}

TEST_F(SettingsMigrationsTest, BlankCustomServerModelIsFilledOnce) {
  struct Case {
    std::string url, model;
    std::optional<std::string> selected;
    std::string want;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080/v1", " ", "my/model", "my/model"},
      {"http://127.0.0.1:8080/v1", "", std::nullopt, "google/gemini-3-flash-preview"},
      {"http://127.0.0.1:8080/v1", "mine", "my/model", "mine"},
      {" \n", "", "my/model", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url + "|" + c.model);
    for (const auto& k : defaults_.keys()) defaults_.remove(k);
    defaults_.set(Key::customAIProviderBaseURL, c.url);
    defaults_.set(Key::customAIProviderModelName, c.model);
    if (c.selected) defaults_.set(Key::selectedAIModel, *c.selected);
    makeStore(false);
    EXPECT_EQ(defaults_.stringOr(Key::customAIProviderModelName, ""), c.want.empty() ? c.model : c.want);
    EXPECT_EQ(defaults_.boolValue(Marker::customModelFilled), true);
    store_.reset();
  }
  // Marked done: a later blank model is left alone.
  defaults_.set(Key::customAIProviderBaseURL, "http://127.0.0.1:8080/v1");
  defaults_.set(Key::customAIProviderModelName, "");
  makeStore(false);
  EXPECT_EQ(defaults_.stringValue(Key::customAIProviderModelName), "");
}

TEST_F(SettingsMigrationsTest, EnhanceHotkeyMovesFromTheOldAIKey) {
  const std::string draft = R"({"keyCode":65535,"modifierFlags":33554432})";
  defaults_.setData(Key::aiHotkeyShortcut, draft);
  makeStore(true);
  EXPECT_EQ(defaults_.dataAsText(Key::enhanceHotkeyShortcut), draft);
  EXPECT_FALSE(defaults_.contains(Key::aiHotkeyShortcut));
}

TEST_F(SettingsMigrationsTest, EnhanceHotkeyBothSetStayAndMarkerIsSet) {
  defaults_.setData(Key::aiHotkeyShortcut, R"({"keyCode":65535,"modifierFlags":33554432})");
  defaults_.setData(Key::enhanceHotkeyShortcut, R"({"keyCode":65535,"modifierFlags":134217728})");
  makeStore(true);
  EXPECT_TRUE(defaults_.contains(Key::aiHotkeyShortcut));
  EXPECT_EQ(defaults_.dataAsText(Key::enhanceHotkeyShortcut), R"({"keyCode":65535,"modifierFlags":134217728})");
  EXPECT_EQ(defaults_.boolValue(Marker::enhanceHotkey), true);
  // Undecodable old data does not move.
  store_.reset();
  for (const auto& k : defaults_.keys()) defaults_.remove(k);
  defaults_.setData(Key::aiHotkeyShortcut, "{");
  makeStore(true);
  EXPECT_FALSE(defaults_.contains(Key::enhanceHotkeyShortcut));
  EXPECT_EQ(defaults_.dataAsText(Key::aiHotkeyShortcut), "{");
}

TEST_F(SettingsMigrationsTest, DeprecatedTogglesForAnExistingUser) {
  defaults_.set(Key::hasCompletedOnboarding, true);
  defaults_.set(Key::enableReducedLatencyDictation, true);
  defaults_.set(Key::ctcVocabularyBoostingEnabled, true);
  defaults_.set(Key::languageMode, "multiLanguage");
  makeStore(false);
  EXPECT_EQ(defaults_.boolValue(Key::enableReducedLatencyDictation), false);
  EXPECT_EQ(defaults_.boolValue(Key::ctcVocabularyBoostingEnabled), false);
  EXPECT_EQ(recorded_.boostingDisabled,
            (std::vector<std::string>{"deprecated_toggle_migration", "hidden_production_toggle_migration"}));
}

TEST_F(SettingsMigrationsTest, BoostingDisablesRunAfterTheInitialiserWithTheHookThenInstalled) {
  defaults_.set(Key::hasCompletedOnboarding, true);
  auto env = environment(false);
  env.disableCtcVocabularyBoosting = nullptr;  // the recording service does not exist yet
  store_ = std::make_unique<SettingsStore>(std::move(env));
  store_->mutableEnvironment().disableCtcVocabularyBoosting = [this](const std::string& r) {
    recorded_.boostingDisabled.push_back(r);
  };
  EXPECT_TRUE(recorded_.boostingDisabled.empty());
  settle();
  EXPECT_EQ(recorded_.boostingDisabled, std::vector<std::string>{"hidden_production_toggle_migration"});
}

TEST_F(SettingsMigrationsTest, HiddenMenuBarIconConsequences) {
  struct Case {
    DefaultsValue showMenuBarIcon;
    std::optional<bool> saveHistory;
    bool wantHistoryOff, wantSaveOff;
  };
  const Case cases[] = {
      {false, std::nullopt, true, true},
      {false, true, true, false},
      {true, std::nullopt, false, false},
      {"false", std::nullopt, false, false},  // not a Bool: no migration
  };
  for (const auto& c : cases) {
    for (const auto& k : defaults_.keys()) defaults_.remove(k);
    defaults_.set(Key::hasCompletedOnboarding, true);
    defaults_.set(Key::showMenuBarIcon, c.showMenuBarIcon);
    defaults_.set(Key::hideDockIcon, true);
    if (c.saveHistory) defaults_.set(Key::saveTranscriptionHistory, *c.saveHistory);
    makeStore(false);
    EXPECT_EQ(defaults_.boolValue(Key::enableClipboardHistory),
              c.wantHistoryOff ? std::optional<bool>(false) : std::nullopt);
    EXPECT_EQ(defaults_.boolValue(Key::hideDockIcon), !c.wantHistoryOff);
    EXPECT_EQ(defaults_.boolOr(Key::saveTranscriptionHistory, true), !c.wantSaveOff);
    store_.reset();
  }
}

TEST_F(SettingsMigrationsTest, UnderTestsTheUsersChoicesAreNotRewritten) {
  defaults_.set(Key::hasCompletedOnboarding, true);
  defaults_.set(Key::customAIProviderBaseURL, "http://127.0.0.1:1/v1");
  defaults_.set(Key::showMenuBarIcon, false);
  makeStore(/*underTests=*/true);
  EXPECT_FALSE(defaults_.contains(Key::customAIProviderModelName));
  EXPECT_FALSE(defaults_.contains(Key::ultraDefaultMigrationV1));
  EXPECT_FALSE(defaults_.contains(Marker::ctcVocabularyBoostingDefault));
  EXPECT_FALSE(defaults_.contains(Key::enableClipboardHistory));
  EXPECT_FALSE(defaults_.contains(Key::saveTranscriptionHistory));
  EXPECT_FALSE(defaults_.contains(Key::hotkeyShortcut));
  EXPECT_FALSE(defaults_.contains(Marker::menuBarIconFollowsClipboardHistory));
  // The unguarded and the always-run ones still ran.
  EXPECT_EQ(defaults_.stringValue(Key::languageMode), "englishOnly");
  EXPECT_EQ(defaults_.boolValue(Marker::enhanceHotkey), true);
  EXPECT_EQ(defaults_.boolValue(Marker::hiddenCTCVocabularyBoosting), true);
}

TEST_F(SettingsMigrationsTest, LanguageModeMigrationRunsBeforeEveryReadUntilDone) {
  auto& store = makeStore(true);  // marker set, nothing written (not onboarded)
  EXPECT_FALSE(defaults_.contains(Key::languageMode));
  defaults_.set(Key::hasCompletedOnboarding, true);
  EXPECT_EQ(store.languageMode(), SettingsStore::LanguageModeSetting::multiLanguage);
  defaults_.remove(Marker::languageMode);
  EXPECT_EQ(store.languageMode(), SettingsStore::LanguageModeSetting::englishOnly);
  EXPECT_EQ(defaults_.boolValue(Marker::languageMode), true);
}

TEST_F(SettingsMigrationsTest, RecordedUltraStateIsNotReclassified) {
  defaults_.set(Key::ultraDefaultMigrationV1, "migrated");
  defaults_.set(Key::hasCompletedOnboarding, true);
  auto sink = std::make_shared<platform::RecordingLogSink>();
  platform::ScopedProcessLogSink scope(sink);
  makeStore(false);
  EXPECT_EQ(defaults_.stringValue(Key::ultraDefaultMigrationV1), "migrated");
  EXPECT_TRUE(sink->records("com.tolqa.zorel2", "UltraMigration").empty());
  // With nothing else stored the picker step picks the new default.
  EXPECT_EQ(defaults_.stringValue(Key::selectedVoiceModel), "Parakeet Ultra");
}

}  // namespace
}  // namespace zorel::testing

// Setter rules of the settings store, as a table: whether each setter writes,
// publishes (will-change fires before the write) and schedules the debounced
// analytics refresh, both for an unchanged and for a changed value.
#include "SettingsTestFixture.h"

namespace zorel::testing {
namespace {

using Key = SettingsStore::Key;
using platform::DefaultsValue;

struct SetterCase {
  const char* name;
  std::string_view key;
  // Sets the value the store already has (as the getter sees it).
  std::function<void(SettingsStore&)> setSame;
  std::function<void(SettingsStore&)> setOther;
  bool writesWhenSame;   // "always writes"
  bool publishes;
  bool refreshes;
};

std::vector<SetterCase> setterCases() {
  using S = SettingsStore;
  return {
      {"SelectedAIProvider", Key::selectedAIProvider,
       [](S& s) { s.setSelectedAIProvider(AIProviderSource::openrouter); },
       [](S& s) { s.setSelectedAIProvider(AIProviderSource::custom); }, false, true, true},
      {"SelectedAIModel", Key::selectedAIModel,
       [](S& s) { s.setSelectedAIModel("google/gemini-3-flash-preview"); },
       [](S& s) { s.setSelectedAIModel("other/model"); }, false, true, true},
      {"AISpeedTier", Key::aiSpeedTier, [](S& s) { s.setAISpeedTier(AISpeedTier::balanced); },
       [](S& s) { s.setAISpeedTier(AISpeedTier::fast); }, false, true, true},
      {"CustomAIProviderBaseURL", Key::customAIProviderBaseURL,
       [](S& s) { s.setCustomAIProviderBaseURL(""); },
       [](S& s) { s.setCustomAIProviderBaseURL("http://127.0.0.1:9/v1"); }, false, true, true},
      {"CustomAIProviderModelName", Key::customAIProviderModelName,
       [](S& s) { s.setCustomAIProviderModelName(""); },
       [](S& s) { s.setCustomAIProviderModelName("m"); }, false, true, true},
      {"SystemPrompt", Key::systemPrompt, [](S& s) { s.setSystemPrompt(""); },
       [](S& s) { s.setSystemPrompt("Be brief."); }, false, true, true},
      {"aiPromptMode", Key::aiPromptMode,
       [](S& s) { s.setAIPromptMode(AIPromptMode::transcriptionEnhancer); },
       [](S& s) { s.setAIPromptMode(AIPromptMode::assistant); }, false, true, false},
      {"WritingStyleEmail", Key::writingStyleEmail,
       [](S& s) { s.setWritingStyle(StyleCategory::email, WritingStyle::formal); },
       [](S& s) { s.setWritingStyle(StyleCategory::email, WritingStyle::casual); }, true, true, false},
      {"WritingStylePersonalMessages", Key::writingStylePersonalMessages,
       [](S& s) { s.setWritingStyle(StyleCategory::personalMessages, WritingStyle::casual); },
       [](S& s) { s.setWritingStyle(StyleCategory::personalMessages, WritingStyle::excited); }, true,
       true, false},
      {"LanguageMode", Key::languageMode,
       [](S& s) { s.setLanguageMode(S::LanguageModeSetting::multiLanguage); },
       [](S& s) { s.setLanguageMode(S::LanguageModeSetting::englishOnly); }, true, true, true},
      {"SelectedVoiceModel", Key::selectedVoiceModel,
       [](S& s) { s.setSelectedVoiceModel("Parakeet Ultra"); },
       [](S& s) { s.setSelectedVoiceModel("Parakeet TDT 1.1B"); }, true, false, true},
      {"HotkeyShortcutKey", Key::hotkeyShortcut,
       [](S& s) { s.setHotkeyShortcut(HotkeyShortcut::defaultDictate()); },
       [](S& s) { s.setHotkeyShortcut(HotkeyShortcut::legacyDefault()); }, false, true, false},
      {"PressAndHoldMode", Key::pressAndHoldMode, [](S& s) { s.setPressAndHoldMode(false); },
       [](S& s) { s.setPressAndHoldMode(true); }, false, true, true},
      {"OverlayStyle", Key::overlayStyle, [](S& s) { s.setOverlayStyle(OverlayStyle::terminal); },
       [](S& s) { s.setOverlayStyle(OverlayStyle::current); }, false, true, true},
      {"SelectedThemeFamily", Key::selectedThemeFamily,
       [](S& s) { s.setSelectedThemeFamily(NotionColorSystem::ThemeFamily::warmTerminal); },
       [](S& s) { s.setSelectedThemeFamily(NotionColorSystem::ThemeFamily::plum); }, true, true, false},
      {"NavBarStyle", Key::navBarStyle, [](S& s) { s.setNavBarStyle("mutedSage"); },
       [](S& s) { s.setNavBarStyle("lightBordered"); }, true, true, false},
      {"EnableSoundEffects", Key::enableSoundEffects, [](S& s) { s.setEnableSoundEffects(true); },
       [](S& s) { s.setEnableSoundEffects(false); }, false, true, false},
      {"StartSoundType", Key::startSoundType, [](S& s) { s.setStartSoundType("Pop"); },
       [](S& s) { s.setStartSoundType("Chirp Up"); }, true, true, false},
      {"StopSoundType", Key::stopSoundType, [](S& s) { s.setStopSoundType("Thud"); },
       [](S& s) { s.setStopSoundType("Soft Click"); }, true, true, false},
      {"HideDockIcon", Key::hideDockIcon, [](S& s) { s.setHideDockIcon(false); },
       [](S& s) { s.setHideDockIcon(true); }, false, true, false},
  };
}

class SettingsStoreSetters : public SettingsFixture {};

TEST_F(SettingsStoreSetters, WriteOnlyWhenChangedPublishAndRefreshRules) {
  for (const auto& c : setterCases()) {
    SCOPED_TRACE(c.name);
    auto& store = makeStore();
    // Start from an explicitly stored default (the unset case is covered below
    // for the setters whose rule names it).
    c.setSame(store);
    settle();
    advance(1.0);
    const auto before = defaults_.object(c.key);
    int writes = 0;
    const auto writeObserver = defaults_.addObserver([&](const std::string& k) {
      if (k == c.key) ++writes;
    });
    const int refreshesBefore = recorded_.analyticsRefreshes;
    const int willChangeBefore = willChange_;

    c.setSame(store);
    advance(1.0);
    EXPECT_EQ(writes, c.writesWhenSame ? 1 : 0);
    EXPECT_EQ(willChange_ - willChangeBefore, c.writesWhenSame && c.publishes ? 1 : 0);
    EXPECT_EQ(recorded_.analyticsRefreshes - refreshesBefore, c.writesWhenSame && c.refreshes ? 1 : 0);
    EXPECT_EQ(defaults_.object(c.key), before);

    writes = 0;
    const int refreshesMid = recorded_.analyticsRefreshes;
    const int willChangeMid = willChange_;
    c.setOther(store);
    advance(1.0);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(willChange_ - willChangeMid, c.publishes ? 1 : 0);
    EXPECT_EQ(recorded_.analyticsRefreshes - refreshesMid, c.refreshes ? 1 : 0);
    EXPECT_NE(defaults_.object(c.key), before);
    defaults_.removeObserver(writeObserver);
    store_.reset();
    for (const auto& k : defaults_.keys()) defaults_.remove(k);
  }
}

TEST_F(SettingsStoreSetters, PublishHappensBeforeTheWrite) {
  auto& store = makeStore();
  std::optional<DefaultsValue> seenAtPublish = DefaultsValue("sentinel");
  store.observeWillChange([&] { seenAtPublish = defaults_.object(Key::aiSpeedTier); });
  store.setAISpeedTier(AISpeedTier::lowCost);
  EXPECT_EQ(seenAtPublish, std::nullopt);
  EXPECT_EQ(defaults_.stringValue(Key::aiSpeedTier), "lowCost");
}

TEST_F(SettingsStoreSetters, UnsetCountsAsTheDefaultForWriteWhenChanged) {
  auto& store = makeStore();
  store.setSelectedAIProvider(AIProviderSource::openrouter);
  store.setSelectedAIModel("google/gemini-3-flash-preview");
  store.setCustomAIProviderBaseURL("");
  store.setSystemPrompt("");
  store.setAIPromptMode(AIPromptMode::transcriptionEnhancer);
  store.setOverlayStyle(OverlayStyle::terminal);
  store.setPressAndHoldMode(false);
  store.setEnableSoundEffects(true);
  store.setHideDockIcon(false);  // stored Bool absent: false differs from "nothing stored"
  EXPECT_EQ(willChange_, 1);
  EXPECT_FALSE(defaults_.contains(Key::selectedAIProvider));
  EXPECT_FALSE(defaults_.contains(Key::selectedAIModel));
  EXPECT_FALSE(defaults_.contains(Key::overlayStyle));
  EXPECT_EQ(defaults_.boolValue(Key::hideDockIcon), false);
}

TEST_F(SettingsStoreSetters, UnrecognisedStoredValueCountsAsItsDefault) {
  auto& store = makeStore();
  defaults_.set(Key::selectedAIProvider, "gemini");
  store.setSelectedAIProvider(AIProviderSource::openrouter);
  EXPECT_EQ(defaults_.stringValue(Key::selectedAIProvider), "gemini");
  EXPECT_EQ(willChange_, 0);
}

TEST_F(SettingsStoreSetters, DefaultDictationShortcutIsNotWrittenOverNothingOrGarbage) {
  auto& store = makeStore();
  store.setHotkeyShortcut(HotkeyShortcut::defaultDictate());
  EXPECT_FALSE(defaults_.contains(Key::hotkeyShortcut));
  defaults_.setData(Key::hotkeyShortcut, "{broken");
  store.setHotkeyShortcut(HotkeyShortcut::defaultDictate());
  EXPECT_EQ(defaults_.dataAsText(Key::hotkeyShortcut), "{broken");
  EXPECT_EQ(willChange_, 0);
  store.setHotkeyShortcut({9, HotkeyShortcut::kCommand});
  EXPECT_EQ(defaults_.dataAsText(Key::hotkeyShortcut), R"({"keyCode":9,"modifierFlags":1048576})");
  EXPECT_EQ(willChange_, 1);
}

TEST_F(SettingsStoreSetters, OverlayPositionWritesUnsetKeyAndPostsWithTheStore) {
  auto& store = makeStore();
  store.setOverlayPosition(OverlayPosition::bottomCenter);  // unset: always written
  EXPECT_EQ(defaults_.stringValue(Key::overlayPosition), "bottomCenter");
  ASSERT_EQ(recorded_.notifications.size(), 1u);
  EXPECT_EQ(recorded_.notifications[0], "ZorelOverlayPositionDidChange");
  EXPECT_EQ(recorded_.notificationObjects[0], &store);
  store.setOverlayPosition(OverlayPosition::bottomCenter);  // unchanged: nothing
  EXPECT_EQ(recorded_.notifications.size(), 1u);
  defaults_.set(Key::overlayPosition, "sideways");  // counts as bottomCenter
  store.setOverlayPosition(OverlayPosition::bottomCenter);
  EXPECT_EQ(recorded_.notifications.size(), 1u);
  store.setOverlayPosition(OverlayPosition::topLeft);
  EXPECT_EQ(defaults_.stringValue(Key::overlayPosition), "topLeft");
  EXPECT_EQ(recorded_.notifications.size(), 2u);
  EXPECT_EQ(willChange_, 2);
}

TEST_F(SettingsStoreSetters, ThemeFamilyPostsWithNoObjectEveryTime) {
  auto& store = makeStore();
  store.setSelectedThemeFamily(NotionColorSystem::ThemeFamily::sage);
  store.setSelectedThemeFamily(NotionColorSystem::ThemeFamily::sage);
  ASSERT_EQ(recorded_.notifications.size(), 2u);
  EXPECT_EQ(recorded_.notifications[1], "NotionColorSystemThemeDidChange");
  EXPECT_EQ(recorded_.notificationObjects[1], nullptr);
}

TEST_F(SettingsStoreSetters, VoiceModelSetsLanguageMode) {
  struct Case {
    const char* model;
    std::optional<std::string> wantMode;  // none: left as it was ("sentinel")
  };
  const Case cases[] = {
      {"Parakeet TDT 0.6B", "englishOnly"}, {"Vavevo-2", "englishOnly"},
      {"Parakeet v3", "multiLanguage"},     {"Parakeet Ultra", "multiLanguage"},
      {"Parakeet TDT 1.1B", std::nullopt},  {"Qwen3 ASR 0.6B", std::nullopt},
      {"Some Future Model", std::nullopt},
  };
  auto& store = makeStore();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    defaults_.set(Key::languageMode, "sentinel");
    store.setSelectedVoiceModel(c.model);
    EXPECT_EQ(defaults_.stringValue(Key::selectedVoiceModel), c.model);
    EXPECT_EQ(defaults_.stringValue(Key::languageMode), c.wantMode.value_or("sentinel"));
  }
  EXPECT_EQ(willChange_, 0);
}

TEST_F(SettingsStoreSetters, HideDockIconFollowsClipboardHistory) {
  auto& store = makeStore();
  defaults_.set(Key::enableClipboardHistory, false);
  store.setHideDockIcon(true);
  EXPECT_EQ(defaults_.boolValue(Key::hideDockIcon), false);
  defaults_.set(Key::enableClipboardHistory, true);
  store.setHideDockIcon(true);
  EXPECT_EQ(defaults_.boolValue(Key::hideDockIcon), true);
  const int before = willChange_;
  store.clearHideDockIcon(true);  // history still on: nothing
  EXPECT_EQ(defaults_.boolValue(Key::hideDockIcon), true);
  store.clearHideDockIcon(false);
  EXPECT_EQ(defaults_.boolValue(Key::hideDockIcon), false);
  store.clearHideDockIcon(false);  // already false: nothing
  EXPECT_EQ(willChange_ - before, 1);
}

TEST_F(SettingsStoreSetters, TenRefreshingCallsWithinTheDelayGiveOneRefreshAfterTheLast) {
  auto& store = makeStore();
  for (int i = 0; i < 10; ++i) {
    store.setSelectedAIModel("model-" + std::to_string(i));
    advance(0.02);
  }
  EXPECT_EQ(recorded_.analyticsRefreshes, 0);
  EXPECT_TRUE(store.hasPendingAnalyticsRefresh());
  advance(0.22);  // 0.24 s after the last call
  EXPECT_EQ(recorded_.analyticsRefreshes, 0);
  advance(0.02);
  EXPECT_EQ(recorded_.analyticsRefreshes, 1);
  advance(5);
  EXPECT_EQ(recorded_.analyticsRefreshes, 1);
  EXPECT_FALSE(store.hasPendingAnalyticsRefresh());
}

TEST_F(SettingsStoreSetters, PendingRefreshDoesNothingOnceTheStoreIsGone) {
  auto& store = makeStore();
  store.setPressAndHoldMode(true);
  store_.reset();
  advance(1);
  EXPECT_EQ(recorded_.analyticsRefreshes, 0);
}

TEST_F(SettingsStoreSetters, SoundEffectsSwitchWarmsOrShutsTheCueEngineLater) {
  auto& store = makeStore();
  store.setEnableSoundEffects(false);
  EXPECT_EQ(recorded_.shutdowns, 0);  // runs as a main-actor task, after the setter
  settle();
  EXPECT_EQ(recorded_.shutdowns, 1);
  store.setEnableSoundEffects(true);
  settle();
  EXPECT_EQ(recorded_.prewarms, std::vector<bool>{false});
}

TEST_F(SettingsStoreSetters, CueChangeRefreshesStoredCuesOnlyWhenSoundsAreOn) {
  auto& store = makeStore();
  store.setStartSoundType("Chirp Up");
  settle();
  ASSERT_EQ(recorded_.cueRefreshes.size(), 1u);
  EXPECT_EQ(recorded_.cueRefreshes[0], (std::pair<std::string, std::string>{"Chirp Up", "Thud"}));
  defaults_.set(Key::enableSoundEffects, false);
  store.setStopSoundType("Soft Click");
  settle();
  EXPECT_EQ(recorded_.cueRefreshes.size(), 1u);
}

TEST_F(SettingsStoreSetters, LaunchSettings) {
  auto& store = makeStore();
  store.applyLaunchSettings();
  EXPECT_EQ(recorded_.activationPolicyEnsured, 1);
  EXPECT_TRUE(launchAtLogin_.isEnabled());
  EXPECT_EQ(defaults_.integerValue(Key::legacyUserMigrationVersion), 1);
  defaults_.set(Key::legacyUserMigrationVersion, std::int64_t{4});
  defaults_.set(Key::launchAtStartup, false);
  store.applyLaunchSettings();
  EXPECT_TRUE(launchAtLogin_.isEnabled());  // off is not unregistered here
  EXPECT_EQ(launchAtLogin_.calls(), 1);
  EXPECT_EQ(defaults_.integerValue(Key::legacyUserMigrationVersion), 4);
}

TEST_F(SettingsStoreSetters, LaunchAtStartupFailureIsLoggedAndLeavesTheSetting) {
  auto& store = makeStore();
  launchAtLogin_.setFailure("read-only folder");
  store.applyLaunchAtStartup(true);
  EXPECT_FALSE(launchAtLogin_.isEnabled());
  EXPECT_FALSE(defaults_.contains(Key::launchAtStartup));
}

}  // namespace
}  // namespace zorel::testing

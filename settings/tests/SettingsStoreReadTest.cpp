// Reading rules of the settings store: defaults for unset keys, wrong-typed
// values and unknown raw values reading as unset, derived values.
#include "SettingsTestFixture.h"

#include "settings/BuiltInCleanupPrompts.h"

namespace zorel::testing {
namespace {

using Key = SettingsStore::Key;
using platform::DefaultsValue;

class SettingsStoreRead : public SettingsFixture {};

// Every Bool setting with its default; each is checked unset, then holding a
// string "true"/"false" opposite of its default (must read the default), then
// holding the Bool opposite of the default.
struct BoolCase {
  std::string_view key;
  bool fallback;
  bool (SettingsStore::*read)() const;
};

TEST_F(SettingsStoreRead, BoolSettingsDefaultAndIgnoreWrongTypes) {
  const BoolCase cases[] = {
      {Key::enableAIProcessing, false, &SettingsStore::enableAIProcessing},
      {Key::useSpellingMemoryInPrompt, true, &SettingsStore::useSpellingMemoryInPrompt},
      {Key::enableReducedLatencyDictation, false, &SettingsStore::enableReducedLatencyDictation},
      {Key::adaptiveDictionaryEnabled, true, &SettingsStore::adaptiveDictionaryEnabled},
      {Key::localDictionaryPostProcessingEnabled, true, &SettingsStore::localDictionaryPostProcessingEnabled},
      {Key::captureClipboard, false, &SettingsStore::captureClipboard},
      {Key::captureWindowInfo, true, &SettingsStore::captureWindowInfo},
      {Key::captureScreenText, true, &SettingsStore::captureScreenText},
      {Key::captureTextBoxContext, true, &SettingsStore::captureTextBoxContext},
      {Key::useOCRForScreenCapture, false, &SettingsStore::useOCRForScreenCapture},
      {Key::screenTextCaptureUseAccessibility, true, &SettingsStore::screenTextCaptureUseAccessibility},
      {Key::ocrOnlyWhenAXFailsOrLowYield, true, &SettingsStore::ocrOnlyWhenAXFailsOrLowYield},
      {Key::pressAndHoldMode, false, &SettingsStore::pressAndHoldMode},
      {Key::enableQuickActions, true, &SettingsStore::enableQuickActions},
      {Key::voiceCommandPressEnter, true, &SettingsStore::voiceCommandPressEnter},
      {Key::voiceCommandPasteClipboard, true, &SettingsStore::voiceCommandPasteClipboard},
      {Key::deliveryGuardsEnabled, true, &SettingsStore::deliveryGuardsEnabled},
      {Key::keepOverlayDuringDelivery, true, &SettingsStore::keepOverlayDuringDelivery},
      {Key::pauseMediaWhileDictating, true, &SettingsStore::pauseMediaWhileDictating},
      {Key::enableSoundEffects, true, &SettingsStore::enableSoundEffects},
      {Key::launchAtStartup, true, &SettingsStore::launchAtStartup},
      {Key::enableClipboardHistory, true, &SettingsStore::enableClipboardHistory},
      {Key::hideDockIcon, false, &SettingsStore::hideDockIcon},
      {Key::saveTranscriptionHistory, true,
       static_cast<bool (SettingsStore::*)() const>(&SettingsStore::saveTranscriptionHistory)},
      {Key::showTips, true, &SettingsStore::showTips},
  };
  auto& store = makeStore();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key));
    defaults_.remove(c.key);
    EXPECT_EQ((store.*c.read)(), c.fallback);
    defaults_.set(c.key, c.fallback ? "false" : "true");
    EXPECT_EQ((store.*c.read)(), c.fallback);
    defaults_.set(c.key, std::int64_t{c.fallback ? 0 : 1});
    EXPECT_EQ((store.*c.read)(), c.fallback);
    defaults_.set(c.key, !c.fallback);
    EXPECT_EQ((store.*c.read)(), !c.fallback);
  }
  // ctcVocabularyBoostingEnabled defaults to true but the migrations write it; check the reader alone.
  defaults_.set(Key::ctcVocabularyBoostingEnabled, "no");
  EXPECT_TRUE(store.ctcVocabularyBoostingEnabled());
}

TEST_F(SettingsStoreRead, NothingStoredGivesTheDocumentedDefaults) {
  auto& store = makeStore();
  // The migrations write "SelectedVoiceModel" and a few markers; nothing else.
  EXPECT_EQ(store.selectedAIProvider(), AIProviderSource::openrouter);
  EXPECT_EQ(store.selectedAIModel(), "google/gemini-3-flash-preview");
  EXPECT_EQ(store.aiSpeedTier(), AISpeedTier::balanced);
  EXPECT_EQ(store.languageMode(), SettingsStore::LanguageModeSetting::multiLanguage);
  EXPECT_EQ(store.selectedVoiceModel(), "Parakeet Ultra");
  EXPECT_EQ(store.overlayStyle(), OverlayStyle::terminal);
  EXPECT_EQ(store.overlayPosition(), OverlayPosition::bottomCenter);
  EXPECT_EQ(store.overlayMaterial(), OverlayMaterial::legacy);
  EXPECT_EQ(store.selectedThemeFamily(), NotionColorSystem::ThemeFamily::warmTerminal);
  EXPECT_EQ(store.navBarStyle(), "mutedSage");
  EXPECT_EQ(store.hotkeyShortcut(), HotkeyShortcut::defaultDictate());
  EXPECT_EQ(store.writingStyle(StyleCategory::personalMessages), WritingStyle::casual);
  EXPECT_EQ(store.writingStyle(StyleCategory::workMessages), WritingStyle::formal);
  EXPECT_EQ(store.writingStyle(StyleCategory::email), WritingStyle::formal);
  EXPECT_EQ(store.writingStyle(StyleCategory::general), WritingStyle::standard);
  EXPECT_EQ(store.storedWritingStyle(StyleCategory::email), std::nullopt);
  EXPECT_EQ(store.aiPromptMode(), AIPromptMode::transcriptionEnhancer);
  EXPECT_EQ(store.adaptiveDictionaryTuningProfile(), AdaptiveDictionaryTuningProfile::aggressiveCautious);
  EXPECT_EQ(store.vocabExperimentLiveArm(), VocabExperimentArm::boostPP);
  EXPECT_EQ(store.vocabExperimentAIBaseArm(), VocabExperimentArm::boostPP);
  EXPECT_EQ(store.customAIProviderBaseURL(), "");
  EXPECT_EQ(store.customAIProviderModelName(), "");
  EXPECT_EQ(store.systemPrompt(), "");
  EXPECT_EQ(store.startSoundType(), "Pop");
  EXPECT_EQ(store.stopSoundType(), "Thud");
  EXPECT_EQ(store.onboardingStepInProgress(), std::nullopt);
  EXPECT_EQ(store.onboardingStepSchemaVersion(), std::nullopt);
  EXPECT_EQ(store.excludedAppsForScreenCapture().size(), 26u);
  EXPECT_EQ(store.excludedAppsForScreenCapture().front(), "com.1password");
  EXPECT_EQ(store.excludedAppsForScreenCapture().back(), "uk.co.barclays");
  EXPECT_FALSE(store.hasAIHotkey());
  EXPECT_EQ(store.aiHotkeyShortcut(), std::nullopt);
}

TEST_F(SettingsStoreRead, UnrecognisedRawValuesReadAsDefaults) {
  auto& store = makeStore();
  defaults_.set(Key::selectedAIProvider, "OpenRouter");
  defaults_.set(Key::aiSpeedTier, "turbo");
  defaults_.set(Key::aiPromptMode, "Assistant");
  defaults_.set(Key::languageMode, "english");
  defaults_.set(Key::overlayPosition, "middle");
  defaults_.set(Key::overlayStyle, true);
  defaults_.set(Key::overlayMaterial, "glass");
  defaults_.set(Key::selectedThemeFamily, "neon");
  defaults_.set(Key::navBarStyle, "other");
  defaults_.set(Key::adaptiveDictionaryTuningProfile, "aggressiveCautious");
  defaults_.set(Key::writingStyleEmail, "veryFormal");
  defaults_.set(Key::excludedAppsForScreenCapture,
                DefaultsValue(platform::DefaultsArray{DefaultsValue("com.x"), DefaultsValue(3)}));
  EXPECT_EQ(store.selectedAIProvider(), AIProviderSource::openrouter);
  EXPECT_EQ(store.aiSpeedTier(), AISpeedTier::balanced);
  EXPECT_EQ(store.aiPromptMode(), AIPromptMode::transcriptionEnhancer);
  EXPECT_EQ(store.languageMode(), SettingsStore::LanguageModeSetting::multiLanguage);
  EXPECT_EQ(store.overlayPosition(), OverlayPosition::bottomCenter);
  EXPECT_EQ(store.overlayStyle(), OverlayStyle::terminal);
  EXPECT_EQ(store.overlayMaterial(), OverlayMaterial::legacy);
  EXPECT_EQ(store.selectedThemeFamily(), NotionColorSystem::ThemeFamily::warmTerminal);
  EXPECT_EQ(store.navBarStyle(), "mutedSage");
  EXPECT_EQ(store.adaptiveDictionaryTuningProfile(), AdaptiveDictionaryTuningProfile::aggressiveCautious);
  EXPECT_EQ(store.writingStyle(StyleCategory::email), WritingStyle::formal);
  EXPECT_EQ(store.storedWritingStyle(StyleCategory::email), std::nullopt);
  EXPECT_EQ(store.excludedAppsForScreenCapture(), SettingsStore::defaultExcludedApps());

  defaults_.set(Key::excludedAppsForScreenCapture, DefaultsValue(std::vector<std::string>{}));
  EXPECT_TRUE(store.excludedAppsForScreenCapture().empty());
  defaults_.set(Key::adaptiveDictionaryTuningProfile, "conservative");
  EXPECT_EQ(store.adaptiveDictionaryTuningProfile(), AdaptiveDictionaryTuningProfile::conservative);
  defaults_.set(Key::onboardingStepInProgress, std::int64_t{3});
  defaults_.set(Key::onboardingStepSchemaVersion, "2");
  EXPECT_EQ(store.onboardingStepInProgress(), 3);
  EXPECT_EQ(store.onboardingStepSchemaVersion(), std::nullopt);
}

TEST_F(SettingsStoreRead, ExperimentArms) {
  struct Case {
    std::optional<std::string> live, base;
    VocabExperimentArm wantLive, wantBase;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, VocabExperimentArm::boostPP, VocabExperimentArm::boostPP},
      {"raw", std::nullopt, VocabExperimentArm::raw, VocabExperimentArm::boostPP},
      {"pp_exact_no_ctx", "boost", VocabExperimentArm::exactNoContext, VocabExperimentArm::boost},
      {"best_ai", "boost", VocabExperimentArm::boost, VocabExperimentArm::boost},
      {"best_ai", "best_ai", VocabExperimentArm::boostPP, VocabExperimentArm::boostPP},
      {"unknown", "unknown", VocabExperimentArm::boostPP, VocabExperimentArm::boostPP},
  };
  auto& store = makeStore();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.live.value_or("-") + "/" + c.base.value_or("-"));
    if (c.live) defaults_.set(Key::vocabExperimentLiveArm, *c.live); else defaults_.remove(Key::vocabExperimentLiveArm);
    if (c.base) defaults_.set(Key::vocabExperimentAIBaseArm, *c.base); else defaults_.remove(Key::vocabExperimentAIBaseArm);
    EXPECT_EQ(store.vocabExperimentLiveArm(), c.wantLive);
    EXPECT_EQ(store.vocabExperimentAIBaseArm(), c.wantBase);
  }
}

TEST_F(SettingsStoreRead, EffectiveModelAndBaseByProvider) {
  struct Case {
    std::string provider, tier, selectedModel, customModel, customURL;
    std::string wantModel;
    std::optional<std::string> wantURL;
  };
  const Case cases[] = {
      {"openrouter", "fast", "my/model", "", "", "qwen/qwen3.8-27b", "https://openrouter.ai/api/v1"},
      {"openrouter", "lowCost", "my/model", "", "", "openai/gpt-6-luna", "https://openrouter.ai/api/v1"},
      {"openrouter", "balanced", "my/model", "", "", "my/model", "https://openrouter.ai/api/v1"},
      {"openrouter", "balanced", "", "", "", "", "https://openrouter.ai/api/v1"},
      {"bogus", "", "", "", "", "google/gemini-3-flash-preview", "https://openrouter.ai/api/v1"},
      {"custom", "fast", " sel ", "  local-model \n", " http://127.0.0.1:8080/v1 ", "local-model",
       "http://127.0.0.1:8080/v1"},
      {"custom", "", " sel ", " \t", "   ", " sel ", std::nullopt},
      {"chatgpt", "fast", "x", "", "", "gpt-plan-model", "https://api.openai.com/v1"},
  };
  auto& store = makeStore();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.provider + "/" + c.tier);
    defaults_.set(Key::selectedAIProvider, c.provider);
    if (c.tier.empty()) defaults_.remove(Key::aiSpeedTier); else defaults_.set(Key::aiSpeedTier, c.tier);
    if (c.selectedModel.empty() && c.provider == "bogus") defaults_.remove(Key::selectedAIModel);
    else defaults_.set(Key::selectedAIModel, c.selectedModel);
    defaults_.set(Key::customAIProviderModelName, c.customModel);
    defaults_.set(Key::customAIProviderBaseURL, c.customURL);
    EXPECT_EQ(store.effectiveAIModel(), c.wantModel);
    EXPECT_EQ(store.effectiveAIBaseURL(), c.wantURL);
  }
}

TEST_F(SettingsStoreRead, ProviderConfigured) {
  auto& store = makeStore();
  // openrouter needs a non-blank key.
  EXPECT_FALSE(store.isAIProviderConfigured());
  store.setAPIKey("  \n", AIProviderSource::openrouter);
  EXPECT_FALSE(store.isAIProviderConfigured());
  store.setAPIKey("sk-or-1", AIProviderSource::openrouter);
  EXPECT_TRUE(store.isAIProviderConfigured());
  // custom needs base URL and model name, no key.
  defaults_.set(Key::selectedAIProvider, "custom");
  defaults_.set(Key::customAIProviderBaseURL, "   ");
  defaults_.set(Key::customAIProviderModelName, "m");
  EXPECT_FALSE(store.isAIProviderConfigured());
  defaults_.set(Key::customAIProviderBaseURL, "http://127.0.0.1:1234/v1");
  EXPECT_TRUE(store.isAIProviderConfigured());
  EXPECT_EQ(store.apiKeyForSelectedProvider(), "");
  // chatgpt needs a signed-in account.
  defaults_.set(Key::selectedAIProvider, "chatgpt");
  EXPECT_FALSE(store.isAIProviderConfigured());
  chatGPT_.status_ = ChatGPTAccount::Status::signedIn;
  EXPECT_TRUE(store.isAIProviderConfigured());
  EXPECT_EQ(store.apiKeyForSelectedProvider(), "");
}

TEST_F(SettingsStoreRead, EffectiveSystemPrompt) {
  auto& store = makeStore();
  EXPECT_EQ(store.effectiveSystemPrompt(), BuiltInCleanupPrompts::refine());
  defaults_.set(Key::correctionPipelineV2Enabled, true);
  EXPECT_EQ(store.effectiveSystemPrompt(), BuiltInCleanupPrompts::lightestEdit());
  defaults_.set(Key::systemPrompt, "  \n");
  EXPECT_EQ(store.effectiveSystemPrompt(), BuiltInCleanupPrompts::lightestEdit());
  defaults_.set(Key::correctionPipelineV2Enabled, "true");  // wrong type: off
  EXPECT_EQ(store.effectiveSystemPrompt(), BuiltInCleanupPrompts::refine());
  defaults_.set(Key::systemPrompt, "\u00A0 Be brief. \n");
  EXPECT_EQ(store.effectiveSystemPrompt(), "Be brief.");
}

TEST_F(SettingsStoreRead, AIHotkeyRules) {
  auto& store = makeStore();
  const HotkeyShortcut draft{HotkeyShortcut::kNoKey, HotkeyShortcut::kCommandRight};
  // assistant mode without a Draft shortcut: the Dictate shortcut serves.
  defaults_.set(Key::aiPromptMode, "assistant");
  EXPECT_TRUE(store.hasAIHotkey());
  EXPECT_EQ(store.aiHotkeyShortcut(), std::nullopt);  // AI processing off
  defaults_.set(Key::enableAIProcessing, true);
  EXPECT_EQ(store.aiHotkeyShortcut(), HotkeyShortcut::defaultDictate());
  defaults_.setData(Key::hotkeyShortcut, "not json");
  EXPECT_EQ(store.aiHotkeyShortcut(), HotkeyShortcut::defaultDictate());
  store.storeShortcut(draft, Key::aiHotkeyShortcut);
  EXPECT_EQ(store.aiHotkeyShortcut(), draft);
  defaults_.set(Key::aiPromptMode, "transcriptionEnhancer");
  EXPECT_TRUE(store.hasAIHotkey());
  store.storeShortcut(std::nullopt, Key::aiHotkeyShortcut);
  EXPECT_FALSE(defaults_.contains(Key::aiHotkeyShortcut));
  EXPECT_FALSE(store.hasAIHotkey());
}

TEST_F(SettingsStoreRead, VoiceCommandPermissionsNeedQuickActions) {
  auto& store = makeStore();
  EXPECT_TRUE(store.voiceCommandPermissions().pressEnter);
  EXPECT_TRUE(store.voiceCommandPermissions().pasteClipboard);
  defaults_.set(Key::voiceCommandPasteClipboard, false);
  EXPECT_TRUE(store.voiceCommandPermissions().pressEnter);
  EXPECT_FALSE(store.voiceCommandPermissions().pasteClipboard);
  defaults_.set(Key::enableQuickActions, false);
  EXPECT_FALSE(store.voiceCommandPermissions().pressEnter);
}

TEST_F(SettingsStoreRead, ContextCaptureAnyEnabled) {
  auto& store = makeStore();
  EXPECT_TRUE(store.isAnyContextCaptureEnabled());
  defaults_.set(Key::captureWindowInfo, false);
  defaults_.set(Key::captureScreenText, false);
  defaults_.set(Key::captureTextBoxContext, false);
  EXPECT_FALSE(store.isAnyContextCaptureEnabled());
  defaults_.set(Key::captureClipboard, true);
  EXPECT_TRUE(store.isAnyContextCaptureEnabled());
}

}  // namespace
}  // namespace zorel::testing

#include "dictionary/LearnedDataClearing.h"
#include "processing/PersonalLexiconEngine.h"
#include "transcription/VocabularyMemoryStore.h"

namespace zorel::testing {
namespace {

struct Journal {
  std::vector<std::string> calls;
};
struct FakeDictionary : LearnedWordsClearing {
  Journal* j;
  explicit FakeDictionary(Journal* j) : j(j) {}
  void clearLearnedWords() override { j->calls.push_back("dictionary"); }
};
struct FakeCandidates : CandidatesClearing {
  Journal* j;
  explicit FakeCandidates(Journal* j) : j(j) {}
  void clearAllCandidates() override { j->calls.push_back("candidates"); }
};
struct FakeMemory : VocabularyMemoryStore {
  Journal* j;
  std::vector<VocabularyMemorySource> cleared;
  explicit FakeMemory(Journal* j) : j(j) {}
  void clearSources(std::span<const VocabularyMemorySource> s) override {
    j->calls.push_back("memory");
    cleared.assign(s.begin(), s.end());
  }
  std::vector<std::string> topTerms(const std::optional<std::string>&, std::int64_t, std::optional<std::int64_t>,
                                    const std::optional<std::set<VocabularyMemorySource>>&) override {
    return {};
  }
};

TEST(SettingsStoreLearnedData, ClearsEveryStoreInOrder) {
  Journal j;
  platform::InMemoryUserDefaults d;
  d.set("other", 1);
  FakeDictionary dict(&j);
  FakeCandidates cand(&j);
  PersonalLexiconEngine lex(d, nullptr, [] { return platform::DefaultsDate{1000}; });
  lex.record({"teh", "the", 0.9, PhoneticMatcher::ConfidenceLevel::high, std::nullopt, {}, platform::DefaultsDate{1000}});
  ASSERT_TRUE(d.contains("personalLexicon.v1"));
  FakeMemory mem(&j);
  SettingsStore::clearAllLearnedData({&dict, &lex, &mem, &cand});
  EXPECT_EQ(j.calls, (std::vector<std::string>{"dictionary", "memory", "candidates"}));
  EXPECT_TRUE(lex.contexts().empty());
  EXPECT_FALSE(d.contains("personalLexicon.v1"));
  EXPECT_TRUE(d.contains("other"));
  EXPECT_EQ(mem.cleared, (std::vector<VocabularyMemorySource>{VocabularyMemorySource::correction,
                                                              VocabularyMemorySource::dictionaryLearned}));
}

TEST_F(SettingsStoreRead, VoiceCommandsAreAllowedOnlyWithQuickActions) {
  auto& store = makeStore();
  using P = SettingsStore::VoiceCommandPermissions;
  auto eq = [](P a, P b) { return a.pressEnter == b.pressEnter && a.pasteClipboard == b.pasteClipboard; };
  EXPECT_TRUE(eq(store.voiceCommandPermissions(), P{true, true}));
  defaults_.set(Key::voiceCommandPressEnter, false);
  EXPECT_TRUE(eq(store.voiceCommandPermissions(), P{false, true}));
  defaults_.set(Key::enableQuickActions, false);
  defaults_.set(Key::voiceCommandPressEnter, true);
  EXPECT_TRUE(eq(store.voiceCommandPermissions(), P{false, false}));
}

}  // namespace
}  // namespace zorel::testing

// The one settings object of the application: typed accessors over the
// standard user defaults. Every accessor reads its key on each call (nothing is
// cached but the two API-key stores), so a value another writer put straight
// into the defaults is seen at once. Setters follow one rule per key (see the
// table below): most write only when the value changed, fire the will-change
// observers just before the write, and some schedule one debounced refresh of
// the analytics super properties.
//
//   auto& settings = SettingsStore::shared();
//   if (settings.enableSoundEffects()) ...
//   settings.setOverlayPosition(OverlayPosition::topRight);
//
// Other subsystems may also read the keys straight from
// platform::UserDefaults (any thread), with the defaults given in
// SettingsStore::Key / the table below.
//
// Main-thread-only: create, read, write and destroy on the main thread.
//
// Keys, defaults and setter rules ("changed": writes only when the value
// differs from the getter's value; "publish": fires the will-change observers
// before the write; "refresh": schedules the analytics refresh 0.25 s after the
// last such call):
//
//   key                                   default                          setter
//   EnableAIProcessing                    false                            read only
//   SelectedAIProvider                    openrouter                       changed, publish, refresh
//   SelectedAIModel                       "google/gemini-3-flash-preview"  changed, publish, refresh
//   AISpeedTier                           balanced                         changed, publish, refresh
//   CustomAIProviderBaseURL               ""                               changed, publish, refresh
//   CustomAIProviderModelName             ""                               changed, publish, refresh
//   SystemPrompt                          ""                               changed, publish, refresh
//   aiPromptMode                          transcriptionEnhancer            changed, publish
//   CorrectionPipelineV2Enabled           false                            read only
//   useSpellingMemoryInPrompt             true                             read only
//   WritingStylePersonalMessages          casual                           always, publish
//   WritingStyleWorkMessages              formal                           always, publish
//   WritingStyleEmail                     formal                           always, publish
//   WritingStyleGeneral                   standard                         always, publish
//   HasConfiguredStyles                   false                            read only (migrations)
//   SelectedVoiceModel                    "Parakeet Ultra"                 always (+LanguageMode), refresh, no publish
//   LanguageMode                          multiLanguage                    always, publish, refresh
//   ctcVocabularyBoostingEnabled          true                             read only
//   EnableReducedLatencyDictation         false                            read only
//   vocabExperimentLiveArm                boost_pp (best_ai: the AI base)  read only
//   vocabExperimentAIBaseArm              boost_pp                         read only
//   adaptiveDictionaryEnabled             true                             read only
//   adaptiveDictionaryTuningProfile       aggressive_cautious              read only
//   localDictionaryPostProcessingEnabled  true                             read only
//   captureClipboard                      false                            read only
//   captureWindowInfo                     true                             read only
//   CaptureScreenText                     true                             read only
//   captureTextBoxContext                 true                             read only
//   UseOCRForScreenCapture                false                            read only
//   ScreenTextCaptureUseAccessibility     true                             read only
//   OcrOnlyWhenAXFailsOrLowYield          true                             read only
//   ExcludedAppsForScreenCapture          kDefaultExcludedApps             read only
//   HotkeyShortcutKey                     Fn alone                         changed, publish
//   AIHotkeyShortcutKey                   none                             storeShortcut
//   EnhanceHotkeyShortcutKey              none                             storeShortcut
//   PressAndHoldMode                      false                            changed, publish, refresh
//   enableQuickActions                    true                             read only
//   VoiceCommandPressEnter                true                             read only
//   VoiceCommandPasteClipboard            true                             read only
//   DeliveryGuardsEnabled                 true                             read only
//   KeepOverlayDuringDelivery             true                             read only
//   PauseMediaWhileDictating              true                             read only
//   OverlayPosition                       bottomCenter                     changed, publish, post ZorelOverlayPositionDidChange
//   OverlayStyle                          terminal                         changed, publish, refresh
//   OverlayMaterial                       legacy                           read only
//   SelectedThemeFamily                   warmTerminal                     always, publish, post NotionColorSystemThemeDidChange
//   NavBarStyle                           "mutedSage"                      always, publish
//   EnableSoundEffects                    true                             changed, publish, cue engine warm-up/shutdown
//   StartSoundType                        "Pop"                            always, publish, cue refresh
//   StopSoundType                         "Thud"                           always, publish, cue refresh
//   LaunchAtStartup                       true                             read only (applyLaunchAtStartup)
//   EnableClipboardHistory                true                             read only
//   HideDockIcon                          false                            and-ed with clipboard history, changed, publish
//   SaveTranscriptionHistory              true                             read only
//   ShowTips                              true                             read only
//   OnboardingStepInProgress              none                             read only
//   OnboardingStepSchemaVersion           none                             read only
//   HasCompletedOnboarding                false                            (onboarding)
//   LegacyUserMigrationVersion            0                                set to 1 by applyLaunchSettings
//
// Wrong-typed values, unknown raw values and undecodable shortcut data read as
// unset.
#pragma once

#include "ai/AIPromptMode.h"
#include "settings/AIProviderSource.h"
#include "settings/HotkeyShortcut.h"
#include "processing/PersonalLexiconClearing.h"
#include "design/NotionColorSystem.h"
#include "settings/OverlayMaterial.h"
#include "transcription/records/AISpeedTier.h"
#include "transcription/records/OverlayPosition.h"
#include "transcription/records/StyleCategory.h"
#include "transcription/VocabExperimentArm.h"
#include "transcription/records/WritingStyle.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorel::platform {
class UserDefaults;
class NotificationCenter;
class KeychainItems;
class LaunchAtLogin;
}  // namespace zorel::platform

namespace zorel {

class APIKeyStore;
class SharedKeyCopy;
class LearnedWordsClearing;
class CandidatesClearing;
class VocabularyMemoryStore;
class ChatGPTAccount;
class ASRService;

enum class OverlayStyle { terminal, current };
inline constexpr std::array<OverlayStyle, 2> kAllOverlayStyles{OverlayStyle::terminal,
                                                               OverlayStyle::current};
constexpr std::string_view rawValue(OverlayStyle s) {
  switch (s) {
    case OverlayStyle::terminal: return "terminal";
    case OverlayStyle::current: return "current";
  }
  return {};
}
constexpr std::optional<OverlayStyle> overlayStyleFromRawValue(std::string_view raw) {
  for (auto s : kAllOverlayStyles)
    if (rawValue(s) == raw) return s;
  return std::nullopt;
}

enum class AdaptiveDictionaryTuningProfile { aggressiveCautious, balanced, conservative };
inline constexpr std::array<AdaptiveDictionaryTuningProfile, 3> kAllAdaptiveDictionaryTuningProfiles{
    AdaptiveDictionaryTuningProfile::aggressiveCautious, AdaptiveDictionaryTuningProfile::balanced,
    AdaptiveDictionaryTuningProfile::conservative};
constexpr std::string_view rawValue(AdaptiveDictionaryTuningProfile p) {
  switch (p) {
    case AdaptiveDictionaryTuningProfile::aggressiveCautious: return "aggressive_cautious";
    case AdaptiveDictionaryTuningProfile::balanced: return "balanced";
    case AdaptiveDictionaryTuningProfile::conservative: return "conservative";
  }
  return {};
}
constexpr std::optional<AdaptiveDictionaryTuningProfile> adaptiveDictionaryTuningProfileFromRawValue(
    std::string_view raw) {
  for (auto p : kAllAdaptiveDictionaryTuningProfiles)
    if (rawValue(p) == raw) return p;
  return std::nullopt;
}

class SettingsStore {
 public:
  enum class LanguageModeSetting { englishOnly, multiLanguage };
  static constexpr std::array<LanguageModeSetting, 2> kAllLanguageModes{
      LanguageModeSetting::englishOnly, LanguageModeSetting::multiLanguage};
  static constexpr std::string_view languageModeRawValue(LanguageModeSetting m) {
    return m == LanguageModeSetting::englishOnly ? "englishOnly" : "multiLanguage";
  }
  static constexpr std::optional<LanguageModeSetting> languageModeFromRawValue(
      std::string_view raw) {
    if (raw == "englishOnly") return LanguageModeSetting::englishOnly;
    if (raw == "multiLanguage") return LanguageModeSetting::multiLanguage;
    return std::nullopt;
  }

  // The defaults keys, exactly as stored.
  struct Key {
    static constexpr std::string_view enableAIProcessing = "EnableAIProcessing";
    static constexpr std::string_view selectedAIProvider = "SelectedAIProvider";
    static constexpr std::string_view selectedAIModel = "SelectedAIModel";
    static constexpr std::string_view aiSpeedTier = "AISpeedTier";
    static constexpr std::string_view customAIProviderBaseURL = "CustomAIProviderBaseURL";
    static constexpr std::string_view customAIProviderModelName = "CustomAIProviderModelName";
    static constexpr std::string_view systemPrompt = "SystemPrompt";
    static constexpr std::string_view aiPromptMode = "aiPromptMode";
    static constexpr std::string_view correctionPipelineV2Enabled = "CorrectionPipelineV2Enabled";
    static constexpr std::string_view useSpellingMemoryInPrompt = "useSpellingMemoryInPrompt";
    static constexpr std::string_view writingStylePersonalMessages = "WritingStylePersonalMessages";
    static constexpr std::string_view writingStyleWorkMessages = "WritingStyleWorkMessages";
    static constexpr std::string_view writingStyleEmail = "WritingStyleEmail";
    static constexpr std::string_view writingStyleGeneral = "WritingStyleGeneral";
    static constexpr std::string_view hasConfiguredStyles = "HasConfiguredStyles";
    static constexpr std::string_view stylePreferences = "StylePreferences";
    static constexpr std::string_view legacyOpenAIAPIKey = "OpenAIAPIKey";
    static constexpr std::string_view legacyCustomAIProviderAPIKey = "CustomAIProviderAPIKey";
    static constexpr std::string_view customAIProviderAPIKeyCopy = "CustomAIProviderAPIKeyCopy";
    static constexpr std::string_view selectedVoiceModel = "SelectedVoiceModel";
    static constexpr std::string_view languageMode = "LanguageMode";
    static constexpr std::string_view ctcVocabularyBoostingEnabled = "ctcVocabularyBoostingEnabled";
    static constexpr std::string_view enableReducedLatencyDictation = "EnableReducedLatencyDictation";
    static constexpr std::string_view vocabExperimentLiveArm = "vocabExperimentLiveArm";
    static constexpr std::string_view vocabExperimentAIBaseArm = "vocabExperimentAIBaseArm";
    static constexpr std::string_view adaptiveDictionaryEnabled = "adaptiveDictionaryEnabled";
    static constexpr std::string_view adaptiveDictionaryTuningProfile = "adaptiveDictionaryTuningProfile";
    static constexpr std::string_view localDictionaryPostProcessingEnabled =
        "localDictionaryPostProcessingEnabled";
    static constexpr std::string_view ultraDefaultMigrationV1 = "UltraDefaultMigrationV1";
    static constexpr std::string_view captureClipboard = "captureClipboard";
    static constexpr std::string_view captureWindowInfo = "captureWindowInfo";
    static constexpr std::string_view captureScreenText = "CaptureScreenText";
    static constexpr std::string_view captureTextBoxContext = "captureTextBoxContext";
    static constexpr std::string_view useOCRForScreenCapture = "UseOCRForScreenCapture";
    static constexpr std::string_view screenTextCaptureUseAccessibility = "ScreenTextCaptureUseAccessibility";
    static constexpr std::string_view ocrOnlyWhenAXFailsOrLowYield = "OcrOnlyWhenAXFailsOrLowYield";
    static constexpr std::string_view excludedAppsForScreenCapture = "ExcludedAppsForScreenCapture";
    static constexpr std::string_view hotkeyShortcut = "HotkeyShortcutKey";
    static constexpr std::string_view aiHotkeyShortcut = "AIHotkeyShortcutKey";
    static constexpr std::string_view enhanceHotkeyShortcut = "EnhanceHotkeyShortcutKey";
    static constexpr std::string_view pressAndHoldMode = "PressAndHoldMode";
    static constexpr std::string_view enableQuickActions = "enableQuickActions";
    static constexpr std::string_view voiceCommandPressEnter = "VoiceCommandPressEnter";
    static constexpr std::string_view voiceCommandPasteClipboard = "VoiceCommandPasteClipboard";
    static constexpr std::string_view deliveryGuardsEnabled = "DeliveryGuardsEnabled";
    static constexpr std::string_view keepOverlayDuringDelivery = "KeepOverlayDuringDelivery";
    static constexpr std::string_view pauseMediaWhileDictating = "PauseMediaWhileDictating";
    static constexpr std::string_view overlayPosition = "OverlayPosition";
    static constexpr std::string_view overlayStyle = "OverlayStyle";
    static constexpr std::string_view overlayMaterial = "OverlayMaterial";
    static constexpr std::string_view selectedThemeFamily = "SelectedThemeFamily";
    static constexpr std::string_view navBarStyle = "NavBarStyle";
    static constexpr std::string_view enableSoundEffects = "EnableSoundEffects";
    static constexpr std::string_view startSoundType = "StartSoundType";
    static constexpr std::string_view stopSoundType = "StopSoundType";
    static constexpr std::string_view launchAtStartup = "LaunchAtStartup";
    static constexpr std::string_view enableClipboardHistory = "EnableClipboardHistory";
    static constexpr std::string_view hideDockIcon = "HideDockIcon";
    static constexpr std::string_view saveTranscriptionHistory = "SaveTranscriptionHistory";
    static constexpr std::string_view showTips = "ShowTips";
    static constexpr std::string_view showMenuBarIcon = "ShowMenuBarIcon";
    static constexpr std::string_view hasCompletedOnboarding = "HasCompletedOnboarding";
    static constexpr std::string_view onboardingStepInProgress = "OnboardingStepInProgress";
    static constexpr std::string_view onboardingStepSchemaVersion = "OnboardingStepSchemaVersion";
    static constexpr std::string_view legacyUserMigrationVersion = "LegacyUserMigrationVersion";
    static constexpr std::string_view preferredInputDeviceUID = "PreferredInputDeviceUID";
  };

  // Migration markers (Bool), each set once its migration has run.
  struct MigrationMarker {
    static constexpr std::string_view languageMode = "LanguageModeMigrationCompleted";
    static constexpr std::string_view voiceModelPicker = "VoiceModelPickerMigrationCompleted";
    static constexpr std::string_view customModelFilled = "CustomAIProviderModelFilledFromSelected";
    static constexpr std::string_view deprecatedFeatureToggles = "DeprecatedFeatureTogglesMigrationV1";
    static constexpr std::string_view enhanceHotkey = "EnhanceHotkeyMigrationV1";
    static constexpr std::string_view legacyDefaultHotkey = "LegacyDefaultHotkeyMigrationV1";
    static constexpr std::string_view hiddenCTCVocabularyBoosting = "hiddenCTCVocabularyBoostingMigrationV1";
    static constexpr std::string_view ctcVocabularyBoostingDefault = "CTCVocabularyBoostingDefaultMigrationV1";
    static constexpr std::string_view menuBarIconFollowsClipboardHistory =
        "MenuBarIconFollowsClipboardHistoryMigrationV1";
    static constexpr std::string_view transcriptionHistoryFollowsHiddenIcon =
        "TranscriptionHistoryFollowsHiddenIconMigrationV1";
  };

  static constexpr std::string_view kDefaultAIModel = "google/gemini-3-flash-preview";
  static constexpr std::string_view kFastTierModel = "qwen/qwen3.8-27b";
  static constexpr std::string_view kLowCostTierModel = "openai/gpt-6-luna";
  static constexpr std::string_view kDefaultVoiceModel = "Parakeet Ultra";
  static constexpr std::string_view kDefaultStartSound = "Pop";
  static constexpr std::string_view kDefaultStopSound = "Thud";
  static constexpr std::string_view kDefaultNavBarStyle = "mutedSage";
  static constexpr std::string_view kProductionBundleIdentifier = "com.tolqa.zorel2";
  // The AI API bases; settings of the system, overridable through the
  // environment (ZOREL_OPENROUTER_API_BASE, ZOREL_OPENAI_API_BASE).
  static constexpr std::string_view kDefaultOpenRouterAPIBase = "https://openrouter.ai/api/v1";
  static constexpr std::string_view kDefaultOpenAIAPIBase = "https://api.openai.com/v1";
  // Applications whose screens are never captured (identifier prefixes).
  static const std::vector<std::string>& defaultExcludedApps();

  // What the store reaches outside the defaults. Every hook may be empty; the
  // store then skips that effect.
  struct Environment {
    platform::UserDefaults* defaults = nullptr;             // required
    platform::NotificationCenter* notifications = nullptr;  // required
    std::shared_ptr<platform::KeychainItems> keychain;      // required
    platform::LaunchAtLogin* launchAtLogin = nullptr;
    // Whether this process runs under a test harness; decided once per process
    // by the shared store from the environment variable "XCTestConfigurationFilePath".
    bool underTests = false;
    // The application's bundle identifier; none when unknown.
    std::optional<std::string> bundleIdentifier;
    // Re-registers the product-analytics super properties.
    std::function<void()> refreshAnalyticsSuperProperties;
    // Sound cues: warm-up (short-idle flag), engine shutdown, and a cache
    // refresh of the given cue names.
    std::function<void(bool shortIdle)> prewarmSoundEffects;
    std::function<void()> shutdownSoundEffects;
    std::function<void(const std::string& start, const std::string& stop)> refreshCueBuffers;
    // The recording service's vocabulary-boosting switch-off (reason text).
    std::function<void(const std::string& reason)> disableCtcVocabularyBoosting;
    // The ChatGPT-plan account, for the chatgpt provider.
    ChatGPTAccount* chatGPTAccount = nullptr;
    // Creates the activation-policy service if it does not exist yet.
    std::function<void()> ensureActivationPolicyService;
    // Delay of the debounced analytics refresh.
    double analyticsRefreshDelaySeconds = 0.25;
  };

  // The one instance, created on first use over the environment given to
  // configureShared (the composition root calls it first), else over
  // standardEnvironment(). It lives for the whole process.
  static SettingsStore& shared();
  static void configureShared(Environment environment);
  // The standard suite, the default notification centre, the Secret Service
  // and the XDG autostart entry; no hooks.
  static Environment standardEnvironment();
  // Whether the process runs under a test harness (decided once).
  static bool isRunningUnderTestHarness();

  // Runs the migrations before returning (see SettingsMigrations).
  explicit SettingsStore(Environment environment);
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  platform::UserDefaults& defaults() const { return *env_.defaults; }
  const Environment& environment() const { return env_; }
  // For the composition root: hooks of subsystems created after the store
  // (analytics, recording service, account) are filled in here later.
  // Deferred effects look their hook up when they run.
  Environment& mutableEnvironment() { return env_; }

  // Will-change observers: called just before a publishing setter writes.
  using ObserverId = std::uint64_t;
  ObserverId observeWillChange(std::function<void()> observer);
  void removeWillChangeObserver(ObserverId id);

  // --- AI rewrite
  bool enableAIProcessing() const;
  AIProviderSource selectedAIProvider() const;
  void setSelectedAIProvider(AIProviderSource value);
  std::string selectedAIModel() const;
  void setSelectedAIModel(const std::string& value);
  AISpeedTier aiSpeedTier() const;
  void setAISpeedTier(AISpeedTier value);
  std::string customAIProviderBaseURL() const;
  void setCustomAIProviderBaseURL(const std::string& value);
  std::string customAIProviderModelName() const;
  void setCustomAIProviderModelName(const std::string& value);
  std::string systemPrompt() const;
  void setSystemPrompt(const std::string& value);
  AIPromptMode aiPromptMode() const;
  void setAIPromptMode(AIPromptMode value);
  bool useSpellingMemoryInPrompt() const;
  WritingStyle writingStyle(StyleCategory category) const;
  std::optional<WritingStyle> storedWritingStyle(StyleCategory category) const;
  void setWritingStyle(StyleCategory category, WritingStyle style);
  static std::string_view writingStyleKey(StyleCategory category);
  static WritingStyle defaultWritingStyle(StyleCategory category);

  // --- Voice and recognition
  std::string selectedVoiceModel() const;
  void setSelectedVoiceModel(const std::string& name);
  // Runs the language-mode migration first (a no-op once done).
  LanguageModeSetting languageMode();
  void setLanguageMode(LanguageModeSetting value);
  bool ctcVocabularyBoostingEnabled() const;
  bool enableReducedLatencyDictation() const;
  VocabExperimentArm vocabExperimentLiveArm() const;
  VocabExperimentArm vocabExperimentAIBaseArm() const;
  bool adaptiveDictionaryEnabled() const;
  AdaptiveDictionaryTuningProfile adaptiveDictionaryTuningProfile() const;
  bool localDictionaryPostProcessingEnabled() const;

  // --- Context capture
  bool captureClipboard() const;
  bool captureWindowInfo() const;
  bool captureScreenText() const;
  bool captureTextBoxContext() const;
  bool useOCRForScreenCapture() const;
  bool screenTextCaptureUseAccessibility() const;
  bool ocrOnlyWhenAXFailsOrLowYield() const;
  std::vector<std::string> excludedAppsForScreenCapture() const;
  bool isAnyContextCaptureEnabled() const;

  // --- Hotkeys, commands and delivery
  HotkeyShortcut hotkeyShortcut() const;
  void setHotkeyShortcut(const HotkeyShortcut& value);
  std::optional<HotkeyShortcut> decodedShortcut(std::string_view key) const;
  void storeShortcut(const std::optional<HotkeyShortcut>& shortcut, std::string_view key);
  bool hasAIHotkey() const;
  std::optional<HotkeyShortcut> aiHotkeyShortcut() const;
  bool pressAndHoldMode() const;
  void setPressAndHoldMode(bool value);
  bool enableQuickActions() const;
  bool voiceCommandPressEnter() const;
  bool voiceCommandPasteClipboard() const;
  // Which trailing spoken commands the voice-command parser may take.
  struct VoiceCommandPermissions {
    bool pressEnter = false;
    bool pasteClipboard = false;
  };
  // Each only while quick actions are on as well; the post-processor hands
  // them to the voice-command parser.
  VoiceCommandPermissions voiceCommandPermissions() const;
  bool deliveryGuardsEnabled() const;
  bool keepOverlayDuringDelivery() const;
  bool pauseMediaWhileDictating() const;

  // --- Appearance and sounds
  OverlayPosition overlayPosition() const;
  void setOverlayPosition(OverlayPosition value);
  OverlayStyle overlayStyle() const;
  void setOverlayStyle(OverlayStyle value);
  OverlayMaterial overlayMaterial() const;
  NotionColorSystem::ThemeFamily selectedThemeFamily() const;
  void setSelectedThemeFamily(NotionColorSystem::ThemeFamily value);
  std::string navBarStyle() const;
  void setNavBarStyle(const std::string& value);
  bool enableSoundEffects() const;
  void setEnableSoundEffects(bool value);
  std::string startSoundType() const;
  void setStartSoundType(const std::string& value);
  std::string stopSoundType() const;
  void setStopSoundType(const std::string& value);

  // --- Application behaviour
  bool launchAtStartup() const;
  bool enableClipboardHistory() const;
  bool hideDockIcon() const;
  void setHideDockIcon(bool value);
  void clearHideDockIcon(bool clipboardHistoryEnabled);
  static bool saveTranscriptionHistory(const platform::UserDefaults& defaults);
  bool saveTranscriptionHistory() const;
  bool showTips() const;
  std::optional<std::int64_t> onboardingStepInProgress() const;
  std::optional<std::int64_t> onboardingStepSchemaVersion() const;

  // --- AI keys and derived values
  APIKeyStore& apiKeyStore();
  APIKeyStore& customAPIKeyStore();
  SharedKeyCopy& sharedKeyCopy();
  void setAPIKey(const std::string& key, AIProviderSource provider);
  bool isAPIKeyLocked(AIProviderSource provider);
  bool isAPIKeyLockedInKeychain();
  void retryAPIKeyAccess(AIProviderSource provider);
  bool isAIProviderConfigured();
  std::string apiKeyForSelectedProvider();
  std::optional<std::string> effectiveAIBaseURL() const;
  std::string effectiveAIModel() const;
  std::string effectiveSystemPrompt() const;

  // Erases what the application learned from the user, in this order: the
  // dictionary's learned words, the personal lexicon (cache and stored record),
  // the vocabulary memory's learned sources, all candidate corrections. A store
  // that is not given is skipped.
  struct LearnedDataStores {
    LearnedWordsClearing* dictionary = nullptr;  // the dictionary store
    PersonalLexiconClearing* personalLexicon = nullptr;  // the personal lexicon engine
    VocabularyMemoryStore* vocabularyMemory = nullptr;
    CandidatesClearing* candidates = nullptr;     // the candidate store
  };
  static void clearAllLearnedData(const LearnedDataStores& stores);

  // --- Launch
  void applyLaunchSettings();
  void applyLaunchAtStartup(bool enabled);

  // Cancels the pending refresh and schedules a new one after the delay.
  void scheduleAnalyticsRefresh();
  // Whether a refresh is scheduled and not yet run.
  bool hasPendingAnalyticsRefresh() const;

 private:
  friend class SettingsMigrations;
  void publish();
  // Held weakly by deferred main-actor work.
  std::weak_ptr<SettingsStore*> weakSelf() const;
  struct Internal;

  Environment env_;
  std::unique_ptr<Internal> internal_;
};

}  // namespace zorel

#include "settings/SettingsStore.h"

#include "ai/ChatGPTAccount.h"
#include "settings/APIKeyStore.h"
#include "settings/BuiltInCleanupPrompts.h"
#include "settings/KeychainHelper.h"
#include "settings/SettingsMigrations.h"
#include "diagnostics/DebugLogger.h"
#include "dictionary/LearnedDataClearing.h"
#include "transcription/VocabularyMemoryStore.h"
#include "platform/autostart/LaunchAtLogin.h"
#include "platform/autostart/XdgAutostart.h"
#include "platform/bundle/BundleInfo.h"
#include "platform/defaults/JsonFileUserDefaults.h"
#include "platform/keychain/SecretServiceKeychain.h"
#include "platform/notifications/NotificationCenter.h"
#include "runtime/Sleep.h"
#include "runtime/Task.h"
#include "transcription/models/ModelOption.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdlib>
#include <exception>

namespace zorel {

namespace {

constexpr std::string_view kMainKeychainAccount = "OpenAIAPIKey";
constexpr std::string_view kCustomKeychainAccount = "CustomAIProviderAPIKey";

// Trims Unicode white space and line breaks at both ends (UTF-8 in and out).
std::string trimmed(std::string_view text) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto n = static_cast<std::int32_t>(text.size());
  std::int32_t begin = 0;
  while (begin < n) {
    std::int32_t next = begin;
    UChar32 c;
    U8_NEXT(s, next, n, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    begin = next;
  }
  std::int32_t end = n;
  while (end > begin) {
    std::int32_t prev = end;
    UChar32 c;
    U8_PREV(s, 0, prev, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = prev;
  }
  return std::string(text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
}

std::string envOr(const char* name, std::string_view fallback) {
  const char* v = std::getenv(name);
  return (v && *v) ? std::string(v) : std::string(fallback);
}

template <class E, class Parse>
E readEnum(const platform::UserDefaults& d, std::string_view key, E fallback, Parse parse) {
  if (auto s = d.stringValue(key))
    if (auto v = parse(*s)) return *v;
  return fallback;
}

}  // namespace

struct SettingsStore::Internal {
  std::vector<std::pair<ObserverId, std::shared_ptr<std::function<void()>>>> willChange;
  ObserverId nextObserverId = 1;
  std::shared_ptr<KeychainHelper> keychain;
  std::unique_ptr<APIKeyStore> apiKeyStore;
  std::unique_ptr<APIKeyStore> customAPIKeyStore;
  std::shared_ptr<SharedKeyCopy> sharedKeyCopy;
  runtime::TaskHandle<void> analyticsRefreshTask;
  // Lets main-actor tasks started by setters notice that the store is gone.
  std::shared_ptr<SettingsStore*> self;
};

const std::vector<std::string>& SettingsStore::defaultExcludedApps() {
  static const std::vector<std::string> apps{
      "com.1password",         "com.lastpass",       "com.agilebits",     "com.dashlane",
      "com.bitwarden",         "com.apple.systempreferences",             "com.apple.SystemPreferences",
      "com.apple.Passwords",   "com.americanexpress", "com.bankofamerica", "com.bofa",
      "com.capitalone",        "com.chase",          "com.citi",          "com.coinbase",
      "com.discover",          "com.fidelity",       "com.hsbc",          "com.pnc",
      "com.paypal",            "com.robinhood",      "com.schwab",        "com.usbank",
      "com.venmo",             "com.wellsfargo",     "uk.co.barclays"};
  return apps;
}

namespace {
std::optional<SettingsStore::Environment>& pendingSharedEnvironment() {
  static std::optional<SettingsStore::Environment> env;
  return env;
}
}  // namespace

void SettingsStore::configureShared(Environment environment) {
  pendingSharedEnvironment() = std::move(environment);
}

SettingsStore::Environment SettingsStore::standardEnvironment() {
  Environment env;
  auto& defaults = platform::JsonFileUserDefaults::standard();
  env.defaults = &defaults;
  env.notifications = &platform::NotificationCenter::defaultCenter();
  env.keychain = std::make_shared<platform::SecretServiceKeychain>();
  static platform::XdgAutostart autostart(
      {"com.tolqa.zorel2", "Zorel", platform::XdgAutostart::currentExecutable()});
  env.launchAtLogin = &autostart;
  env.underTests = isRunningUnderTestHarness();
  env.bundleIdentifier = platform::BundleInfo::main().identifier();
  return env;
}

SettingsStore& SettingsStore::shared() {
  static SettingsStore* store = [] {
    auto& pending = pendingSharedEnvironment();
    Environment env = pending ? std::move(*pending) : standardEnvironment();
    pending.reset();
    // Observers of the defaults-changed notification (the Dock-icon policy)
    // hear every change of the standard suite.
    auto* defaults = env.defaults;
    auto* center = env.notifications;
    defaults->addObserver([defaults, center](const std::string& key) {
      center->post(std::string(platform::notification_names::kUserDefaultsDidChange), defaults,
                   {{"key", key}});
    });
    return new SettingsStore(std::move(env));
  }();
  return *store;
}

bool SettingsStore::isRunningUnderTestHarness() {
  static const bool underTests = std::getenv("XCTestConfigurationFilePath") != nullptr;
  return underTests;
}

SettingsStore::SettingsStore(Environment environment)
    : env_(std::move(environment)), internal_(std::make_unique<Internal>()) {
  internal_->self = std::make_shared<SettingsStore*>(this);
  internal_->keychain = std::make_shared<KeychainHelper>(env_.keychain);
  // Both key stores start loading now; their results arrive later on the main actor.
  apiKeyStore().loadIfNeeded();
  customAPIKeyStore().loadIfNeeded();
  SettingsMigrations::runAll(*this);
}

SettingsStore::~SettingsStore() {
  if (internal_->analyticsRefreshTask.valid()) internal_->analyticsRefreshTask.cancel();
}

SettingsStore::ObserverId SettingsStore::observeWillChange(std::function<void()> observer) {
  ObserverId id = internal_->nextObserverId++;
  internal_->willChange.emplace_back(id, std::make_shared<std::function<void()>>(std::move(observer)));
  return id;
}

void SettingsStore::removeWillChangeObserver(ObserverId id) {
  std::erase_if(internal_->willChange, [id](const auto& e) { return e.first == id; });
}

std::weak_ptr<SettingsStore*> SettingsStore::weakSelf() const { return internal_->self; }

void SettingsStore::publish() {
  auto current = internal_->willChange;  // observers may (un)register while called
  for (const auto& [id, fn] : current) (*fn)();
}

// --- AI rewrite

bool SettingsStore::enableAIProcessing() const { return defaults().boolOr(Key::enableAIProcessing, false); }

AIProviderSource SettingsStore::selectedAIProvider() const {
  return readEnum(defaults(), Key::selectedAIProvider, AIProviderSource::openrouter,
                  aiProviderSourceFromRawValue);
}

void SettingsStore::setSelectedAIProvider(AIProviderSource value) {
  if (selectedAIProvider() == value) return;
  publish();
  defaults().set(Key::selectedAIProvider, std::string(rawValue(value)));
  scheduleAnalyticsRefresh();
}

std::string SettingsStore::selectedAIModel() const {
  return defaults().stringOr(Key::selectedAIModel, kDefaultAIModel);
}

void SettingsStore::setSelectedAIModel(const std::string& value) {
  if (selectedAIModel() == value) return;
  publish();
  defaults().set(Key::selectedAIModel, value);
  scheduleAnalyticsRefresh();
}

AISpeedTier SettingsStore::aiSpeedTier() const {
  return readEnum(defaults(), Key::aiSpeedTier, AISpeedTier::balanced, aISpeedTierFromRawValue);
}

void SettingsStore::setAISpeedTier(AISpeedTier value) {
  if (aiSpeedTier() == value) return;
  publish();
  defaults().set(Key::aiSpeedTier, std::string(rawValue(value)));
  scheduleAnalyticsRefresh();
}

std::string SettingsStore::customAIProviderBaseURL() const {
  return defaults().stringOr(Key::customAIProviderBaseURL, "");
}

void SettingsStore::setCustomAIProviderBaseURL(const std::string& value) {
  if (customAIProviderBaseURL() == value) return;
  publish();
  defaults().set(Key::customAIProviderBaseURL, value);
  scheduleAnalyticsRefresh();
}

std::string SettingsStore::customAIProviderModelName() const {
  return defaults().stringOr(Key::customAIProviderModelName, "");
}

void SettingsStore::setCustomAIProviderModelName(const std::string& value) {
  if (customAIProviderModelName() == value) return;
  publish();
  defaults().set(Key::customAIProviderModelName, value);
  scheduleAnalyticsRefresh();
}

std::string SettingsStore::systemPrompt() const { return defaults().stringOr(Key::systemPrompt, ""); }

void SettingsStore::setSystemPrompt(const std::string& value) {
  if (systemPrompt() == value) return;
  publish();
  defaults().set(Key::systemPrompt, value);
  scheduleAnalyticsRefresh();
}

AIPromptMode SettingsStore::aiPromptMode() const {
  return readEnum(defaults(), Key::aiPromptMode, AIPromptMode::transcriptionEnhancer,
                  aIPromptModeFromRawValue);
}

void SettingsStore::setAIPromptMode(AIPromptMode value) {
  if (aiPromptMode() == value) return;
  publish();
  defaults().set(Key::aiPromptMode, std::string(rawValue(value)));
}

bool SettingsStore::useSpellingMemoryInPrompt() const {
  return defaults().boolOr(Key::useSpellingMemoryInPrompt, true);
}

std::string_view SettingsStore::writingStyleKey(StyleCategory category) {
  switch (category) {
    case StyleCategory::personalMessages: return Key::writingStylePersonalMessages;
    case StyleCategory::workMessages: return Key::writingStyleWorkMessages;
    case StyleCategory::email: return Key::writingStyleEmail;
    case StyleCategory::general: return Key::writingStyleGeneral;
  }
  return {};
}

WritingStyle SettingsStore::defaultWritingStyle(StyleCategory category) {
  switch (category) {
    case StyleCategory::personalMessages: return WritingStyle::casual;
    case StyleCategory::workMessages: return WritingStyle::formal;
    case StyleCategory::email: return WritingStyle::formal;
    case StyleCategory::general: return WritingStyle::standard;
  }
  return WritingStyle::standard;
}

std::optional<WritingStyle> SettingsStore::storedWritingStyle(StyleCategory category) const {
  auto s = defaults().stringValue(writingStyleKey(category));
  return s ? writingStyleFromRawValue(*s) : std::nullopt;
}

WritingStyle SettingsStore::writingStyle(StyleCategory category) const {
  return storedWritingStyle(category).value_or(defaultWritingStyle(category));
}

void SettingsStore::setWritingStyle(StyleCategory category, WritingStyle style) {
  publish();
  defaults().set(writingStyleKey(category), std::string(rawValue(style)));
}

// --- Voice and recognition

std::string SettingsStore::selectedVoiceModel() const {
  return defaults().stringOr(Key::selectedVoiceModel, kDefaultVoiceModel);
}

void SettingsStore::setSelectedVoiceModel(const std::string& name) {
  defaults().set(Key::selectedVoiceModel, name);
  if (auto option = modelOptionFromRawValue(name)) {
    switch (*option) {
      case ModelOption::parakeetTdt06b:
      case ModelOption::vavevo2:
        defaults().set(Key::languageMode, std::string(languageModeRawValue(LanguageModeSetting::englishOnly)));
        break;
      case ModelOption::parakeetTdt06bV3:
      case ModelOption::parakeetUltra:
        defaults().set(Key::languageMode, std::string(languageModeRawValue(LanguageModeSetting::multiLanguage)));
        break;
      case ModelOption::parakeetTdt01b:
      case ModelOption::parakeetTdtCtc110m:
      case ModelOption::parakeetEou120m:
      case ModelOption::parakeetTdt11b:
      case ModelOption::qwen3Asr06b:
        break;
    }
  }
  scheduleAnalyticsRefresh();
}

SettingsStore::LanguageModeSetting SettingsStore::languageMode() {
  SettingsMigrations::migrateLanguageMode(*this);
  return defaults().stringValue(Key::languageMode) == std::optional<std::string>("englishOnly")
             ? LanguageModeSetting::englishOnly
             : LanguageModeSetting::multiLanguage;
}

void SettingsStore::setLanguageMode(LanguageModeSetting value) {
  publish();
  defaults().set(Key::languageMode, std::string(languageModeRawValue(value)));
  scheduleAnalyticsRefresh();
}

bool SettingsStore::ctcVocabularyBoostingEnabled() const {
  return defaults().boolOr(Key::ctcVocabularyBoostingEnabled, true);
}

bool SettingsStore::enableReducedLatencyDictation() const {
  return defaults().boolOr(Key::enableReducedLatencyDictation, false);
}

VocabExperimentArm SettingsStore::vocabExperimentAIBaseArm() const {
  auto arm = readEnum(defaults(), Key::vocabExperimentAIBaseArm, VocabExperimentArm::boostPP,
                      vocabExperimentArmFromRawValue);
  return arm == VocabExperimentArm::bestAI ? VocabExperimentArm::boostPP : arm;
}

VocabExperimentArm SettingsStore::vocabExperimentLiveArm() const {
  auto arm = readEnum(defaults(), Key::vocabExperimentLiveArm, VocabExperimentArm::boostPP,
                      vocabExperimentArmFromRawValue);
  return arm == VocabExperimentArm::bestAI ? vocabExperimentAIBaseArm() : arm;
}

bool SettingsStore::adaptiveDictionaryEnabled() const {
  return defaults().boolOr(Key::adaptiveDictionaryEnabled, true);
}

AdaptiveDictionaryTuningProfile SettingsStore::adaptiveDictionaryTuningProfile() const {
  return readEnum(defaults(), Key::adaptiveDictionaryTuningProfile,
                  AdaptiveDictionaryTuningProfile::aggressiveCautious,
                  adaptiveDictionaryTuningProfileFromRawValue);
}

bool SettingsStore::localDictionaryPostProcessingEnabled() const {
  return defaults().boolOr(Key::localDictionaryPostProcessingEnabled, true);
}

// --- Context capture

bool SettingsStore::captureClipboard() const { return defaults().boolOr(Key::captureClipboard, false); }
bool SettingsStore::captureWindowInfo() const { return defaults().boolOr(Key::captureWindowInfo, true); }
bool SettingsStore::captureScreenText() const { return defaults().boolOr(Key::captureScreenText, true); }
bool SettingsStore::captureTextBoxContext() const {
  return defaults().boolOr(Key::captureTextBoxContext, true);
}
bool SettingsStore::useOCRForScreenCapture() const {
  return defaults().boolOr(Key::useOCRForScreenCapture, false);
}
bool SettingsStore::screenTextCaptureUseAccessibility() const {
  return defaults().boolOr(Key::screenTextCaptureUseAccessibility, true);
}
bool SettingsStore::ocrOnlyWhenAXFailsOrLowYield() const {
  return defaults().boolOr(Key::ocrOnlyWhenAXFailsOrLowYield, true);
}

std::vector<std::string> SettingsStore::excludedAppsForScreenCapture() const {
  if (auto list = defaults().stringArrayValue(Key::excludedAppsForScreenCapture)) return *list;
  return defaultExcludedApps();
}

bool SettingsStore::isAnyContextCaptureEnabled() const {
  return captureClipboard() || captureWindowInfo() || captureScreenText() || captureTextBoxContext();
}

// --- Hotkeys, commands and delivery

std::optional<HotkeyShortcut> SettingsStore::decodedShortcut(std::string_view key) const {
  auto text = defaults().dataAsText(key);
  if (!text) return std::nullopt;
  return HotkeyShortcut::fromJSON(*text);
}

void SettingsStore::storeShortcut(const std::optional<HotkeyShortcut>& shortcut, std::string_view key) {
  if (!shortcut) {
    defaults().remove(key);
    return;
  }
  defaults().setData(key, shortcut->toJSON());
}

HotkeyShortcut SettingsStore::hotkeyShortcut() const {
  return decodedShortcut(Key::hotkeyShortcut).value_or(HotkeyShortcut::defaultDictate());
}

void SettingsStore::setHotkeyShortcut(const HotkeyShortcut& value) {
  if (hotkeyShortcut() == value) return;
  publish();
  defaults().setData(Key::hotkeyShortcut, value.toJSON());
}

bool SettingsStore::hasAIHotkey() const {
  if (decodedShortcut(Key::aiHotkeyShortcut)) return true;
  // In the older assistant mode the Dictate shortcut also served as the AI shortcut.
  return aiPromptMode() == AIPromptMode::assistant;
}

std::optional<HotkeyShortcut> SettingsStore::aiHotkeyShortcut() const {
  if (auto s = decodedShortcut(Key::aiHotkeyShortcut)) return s;
  if (enableAIProcessing() && aiPromptMode() == AIPromptMode::assistant) return hotkeyShortcut();
  return std::nullopt;
}

bool SettingsStore::pressAndHoldMode() const { return defaults().boolOr(Key::pressAndHoldMode, false); }

void SettingsStore::setPressAndHoldMode(bool value) {
  if (pressAndHoldMode() == value) return;
  publish();
  defaults().set(Key::pressAndHoldMode, value);
  scheduleAnalyticsRefresh();
}

bool SettingsStore::enableQuickActions() const { return defaults().boolOr(Key::enableQuickActions, true); }
bool SettingsStore::voiceCommandPressEnter() const {
  return defaults().boolOr(Key::voiceCommandPressEnter, true);
}
bool SettingsStore::voiceCommandPasteClipboard() const {
  return defaults().boolOr(Key::voiceCommandPasteClipboard, true);
}

SettingsStore::VoiceCommandPermissions SettingsStore::voiceCommandPermissions() const {
  const bool quick = enableQuickActions();
  return {quick && voiceCommandPressEnter(), quick && voiceCommandPasteClipboard()};
}

void SettingsStore::clearAllLearnedData(const LearnedDataStores& stores) {
  if (stores.dictionary) stores.dictionary->clearLearnedWords();
  if (stores.personalLexicon) stores.personalLexicon->clearAll();
  if (stores.vocabularyMemory) stores.vocabularyMemory->clearSources(kLearnedVocabularyMemorySources);
  if (stores.candidates) stores.candidates->clearAllCandidates();
}

bool SettingsStore::deliveryGuardsEnabled() const {
  return defaults().boolOr(Key::deliveryGuardsEnabled, true);
}
bool SettingsStore::keepOverlayDuringDelivery() const {
  return defaults().boolOr(Key::keepOverlayDuringDelivery, true);
}
bool SettingsStore::pauseMediaWhileDictating() const {
  return defaults().boolOr(Key::pauseMediaWhileDictating, true);
}

// --- Appearance and sounds

OverlayPosition SettingsStore::overlayPosition() const {
  return readEnum(defaults(), Key::overlayPosition, OverlayPosition::bottomCenter,
                  overlayPositionFromRawValue);
}

void SettingsStore::setOverlayPosition(OverlayPosition value) {
  // An unset key is always written; an unrecognised stored value counts as bottomCenter.
  if (defaults().contains(Key::overlayPosition) && overlayPosition() == value) return;
  publish();
  defaults().set(Key::overlayPosition, std::string(rawValue(value)));
  if (env_.notifications)
    env_.notifications->post(std::string(platform::notification_names::kOverlayPositionDidChange), this);
}

OverlayStyle SettingsStore::overlayStyle() const {
  return readEnum(defaults(), Key::overlayStyle, OverlayStyle::terminal, overlayStyleFromRawValue);
}

void SettingsStore::setOverlayStyle(OverlayStyle value) {
  if (overlayStyle() == value) return;
  publish();
  defaults().set(Key::overlayStyle, std::string(rawValue(value)));
  scheduleAnalyticsRefresh();
}

OverlayMaterial SettingsStore::overlayMaterial() const {
  return readEnum(defaults(), Key::overlayMaterial, OverlayMaterial::legacy, overlayMaterialFromRawValue);
}

NotionColorSystem::ThemeFamily SettingsStore::selectedThemeFamily() const {
  return readEnum(defaults(), Key::selectedThemeFamily, NotionColorSystem::kDefaultThemeFamily,
                  NotionColorSystem::themeFamilyFromRawValue);
}

void SettingsStore::setSelectedThemeFamily(NotionColorSystem::ThemeFamily value) {
  publish();
  defaults().set(Key::selectedThemeFamily, std::string(NotionColorSystem::rawValue(value)));
  if (env_.notifications)
    env_.notifications->post(std::string(NotionColorSystem::kThemeDidChangeNotification), nullptr);
}

std::string SettingsStore::navBarStyle() const {
  auto s = defaults().stringValue(Key::navBarStyle);
  if (s && (*s == "mutedSage" || *s == "lightBordered")) return *s;
  return std::string(kDefaultNavBarStyle);
}

void SettingsStore::setNavBarStyle(const std::string& value) {
  publish();
  defaults().set(Key::navBarStyle, value);
}

bool SettingsStore::enableSoundEffects() const { return defaults().boolOr(Key::enableSoundEffects, true); }

void SettingsStore::setEnableSoundEffects(bool value) {
  if (enableSoundEffects() == value) return;
  publish();
  defaults().set(Key::enableSoundEffects, value);
  std::weak_ptr<SettingsStore*> weak = internal_->self;
  runtime::mainExecutor()->post([weak, value] {
    auto self = weak.lock();
    if (!self) return;
    const auto& env = (*self)->env_;
    if (value) {
      if (env.prewarmSoundEffects) env.prewarmSoundEffects(false);
    } else {
      if (env.shutdownSoundEffects) env.shutdownSoundEffects();
    }
  });
}

std::string SettingsStore::startSoundType() const {
  return defaults().stringOr(Key::startSoundType, kDefaultStartSound);
}

std::string SettingsStore::stopSoundType() const {
  return defaults().stringOr(Key::stopSoundType, kDefaultStopSound);
}

namespace {
void refreshCuesLater(const std::shared_ptr<SettingsStore*>& self) {
  std::weak_ptr<SettingsStore*> weak = self;
  runtime::mainExecutor()->post([weak] {
    auto s = weak.lock();
    if (!s) return;
    SettingsStore& store = **s;
    if (!store.enableSoundEffects()) return;
    if (store.environment().refreshCueBuffers)
      store.environment().refreshCueBuffers(store.startSoundType(), store.stopSoundType());
  });
}
}  // namespace

void SettingsStore::setStartSoundType(const std::string& value) {
  publish();
  defaults().set(Key::startSoundType, value);
  refreshCuesLater(internal_->self);
}

void SettingsStore::setStopSoundType(const std::string& value) {
  publish();
  defaults().set(Key::stopSoundType, value);
  refreshCuesLater(internal_->self);
}

// --- Application behaviour

bool SettingsStore::launchAtStartup() const { return defaults().boolOr(Key::launchAtStartup, true); }
bool SettingsStore::enableClipboardHistory() const {
  return defaults().boolOr(Key::enableClipboardHistory, true);
}
bool SettingsStore::hideDockIcon() const { return defaults().boolOr(Key::hideDockIcon, false); }

void SettingsStore::setHideDockIcon(bool value) {
  const bool effective = value && enableClipboardHistory();
  if (defaults().boolValue(Key::hideDockIcon) == std::optional<bool>(effective)) return;
  publish();
  defaults().set(Key::hideDockIcon, effective);
}

void SettingsStore::clearHideDockIcon(bool clipboardHistoryEnabled) {
  if (clipboardHistoryEnabled || !hideDockIcon()) return;
  publish();
  defaults().set(Key::hideDockIcon, false);
}

bool SettingsStore::saveTranscriptionHistory(const platform::UserDefaults& defaults) {
  return defaults.boolOr(Key::saveTranscriptionHistory, true);
}
bool SettingsStore::saveTranscriptionHistory() const { return saveTranscriptionHistory(defaults()); }
bool SettingsStore::showTips() const { return defaults().boolOr(Key::showTips, true); }
std::optional<std::int64_t> SettingsStore::onboardingStepInProgress() const {
  return defaults().integerValue(Key::onboardingStepInProgress);
}
std::optional<std::int64_t> SettingsStore::onboardingStepSchemaVersion() const {
  return defaults().integerValue(Key::onboardingStepSchemaVersion);
}

// --- AI keys

SharedKeyCopy& SettingsStore::sharedKeyCopy() {
  if (!internal_->sharedKeyCopy)
    internal_->sharedKeyCopy = SharedKeyCopy::fromDefaults(defaults(), env_.underTests);
  return *internal_->sharedKeyCopy;
}

APIKeyStore& SettingsStore::apiKeyStore() {
  if (!internal_->apiKeyStore) {
    internal_->apiKeyStore = std::make_unique<APIKeyStore>(
        APIKeyStore::Storage::keychainAccount(internal_->keychain, std::string(kMainKeychainAccount)),
        defaults(), std::string(Key::legacyOpenAIAPIKey));
    internal_->apiKeyStore->onChange = [this] { publish(); };
  }
  return *internal_->apiKeyStore;
}

APIKeyStore& SettingsStore::customAPIKeyStore() {
  if (!internal_->customAPIKeyStore) {
    sharedKeyCopy();
    std::shared_ptr<SharedKeyCopy> copy = internal_->sharedKeyCopy;
    std::shared_ptr<const KeychainHelper> keychain = internal_->keychain;
    // The main key as it sat in the defaults when this store was made: the
    // copy's fallback source when the secret store holds no main key.
    const std::string legacyMain = defaults().stringOr(Key::legacyOpenAIAPIKey, "");
    const std::string custom(kCustomKeychainAccount);
    const std::string main(kMainKeychainAccount);

    APIKeyStore::Storage storage;
    storage.read = [keychain, copy, custom, main, legacyMain]() -> std::optional<std::string> {
      if (auto found = keychain->read(custom)) {
        copy->settle();
        return found;
      }
      if (!copy->isPending()) return std::nullopt;
      auto source = keychain->read(main);
      if (!source) source = legacyMain;
      if (copy->isPending() && source && !source->empty()) {
        keychain->save(custom, *source);  // throws: the copy stays pending
        copy->settle();
        return source;
      }
      copy->settle();
      return std::nullopt;
    };
    storage.write = [keychain, copy, custom](const std::string& text) {
      keychain->save(custom, text);
      copy->settle();
    };
    storage.remove = [keychain, copy, custom] {
      keychain->remove(custom);
      copy->settle();
    };
    internal_->customAPIKeyStore = std::make_unique<APIKeyStore>(
        std::move(storage), defaults(), std::string(Key::legacyCustomAIProviderAPIKey));
    internal_->customAPIKeyStore->onChange = [this] { publish(); };
  }
  return *internal_->customAPIKeyStore;
}

void SettingsStore::setAPIKey(const std::string& key, AIProviderSource provider) {
  switch (provider) {
    case AIProviderSource::chatgpt: return;
    case AIProviderSource::custom: customAPIKeyStore().save(key); return;
    case AIProviderSource::openrouter:
      sharedKeyCopy().settle();
      apiKeyStore().save(key);
      return;
  }
}

bool SettingsStore::isAPIKeyLocked(AIProviderSource provider) {
  APIKeyStore* store = nullptr;
  switch (provider) {
    case AIProviderSource::chatgpt: return false;
    case AIProviderSource::custom: store = &customAPIKeyStore(); break;
    case AIProviderSource::openrouter: store = &apiKeyStore(); break;
  }
  return !store->value() && store->persistenceError().has_value();
}

bool SettingsStore::isAPIKeyLockedInKeychain() {
  return selectedAIProvider() == AIProviderSource::openrouter &&
         isAPIKeyLocked(AIProviderSource::openrouter);
}

void SettingsStore::retryAPIKeyAccess(AIProviderSource provider) {
  switch (provider) {
    case AIProviderSource::chatgpt: return;
    case AIProviderSource::custom: customAPIKeyStore().retry(); return;
    case AIProviderSource::openrouter: apiKeyStore().retry(); return;
  }
}

std::string SettingsStore::apiKeyForSelectedProvider() {
  const auto provider = selectedAIProvider();
  if (provider == AIProviderSource::chatgpt) return "";
  APIKeyStore& store = provider == AIProviderSource::custom ? customAPIKeyStore() : apiKeyStore();
  store.loadIfNeeded();
  return store.value().value_or("");
}

bool SettingsStore::isAIProviderConfigured() {
  switch (selectedAIProvider()) {
    case AIProviderSource::openrouter: return !trimmed(apiKeyForSelectedProvider()).empty();
    case AIProviderSource::custom:
      return !trimmed(customAIProviderBaseURL()).empty() &&
             !trimmed(customAIProviderModelName()).empty();
    case AIProviderSource::chatgpt:
      return env_.chatGPTAccount && env_.chatGPTAccount->status() == ChatGPTAccount::Status::signedIn;
  }
  return false;
}

std::optional<std::string> SettingsStore::effectiveAIBaseURL() const {
  switch (selectedAIProvider()) {
    case AIProviderSource::custom: {
      auto url = trimmed(customAIProviderBaseURL());
      if (url.empty()) return std::nullopt;
      return url;
    }
    case AIProviderSource::chatgpt: return envOr("ZOREL_OPENAI_API_BASE", kDefaultOpenAIAPIBase);
    case AIProviderSource::openrouter:
      return envOr("ZOREL_OPENROUTER_API_BASE", kDefaultOpenRouterAPIBase);
  }
  return std::nullopt;
}

std::string SettingsStore::effectiveAIModel() const {
  switch (selectedAIProvider()) {
    case AIProviderSource::custom: {
      auto name = trimmed(customAIProviderModelName());
      if (!name.empty()) return name;
      return selectedAIModel();
    }
    case AIProviderSource::chatgpt: return env_.chatGPTAccount ? env_.chatGPTAccount->model() : "";
    case AIProviderSource::openrouter:
      switch (aiSpeedTier()) {
        case AISpeedTier::fast: return std::string(kFastTierModel);
        case AISpeedTier::lowCost: return std::string(kLowCostTierModel);
        case AISpeedTier::balanced: return selectedAIModel();
      }
  }
  return selectedAIModel();
}

std::string SettingsStore::effectiveSystemPrompt() const {
  auto custom = trimmed(systemPrompt());
  if (!custom.empty()) return custom;
  if (defaults().boolOr(Key::correctionPipelineV2Enabled, false))
    return std::string(BuiltInCleanupPrompts::lightestEdit());
  return std::string(BuiltInCleanupPrompts::refine());
}

// --- Launch

void SettingsStore::applyLaunchSettings() {
  if (env_.ensureActivationPolicyService) env_.ensureActivationPolicyService();
  if (launchAtStartup()) applyLaunchAtStartup(true);
  apiKeyStore().loadIfNeeded();
  if (defaults().integerOr(Key::legacyUserMigrationVersion, 0) < 1)
    defaults().set(Key::legacyUserMigrationVersion, std::int64_t{1});
}

void SettingsStore::applyLaunchAtStartup(bool enabled) {
  if (!env_.launchAtLogin) return;
  try {
    env_.launchAtLogin->setEnabled(enabled);
  } catch (const std::exception& e) {
    DebugLogger::shared().log(std::string("Failed to update launch at startup: ") + e.what(),
                              DebugLogger::LogLevel::error, "SettingsStore");
  }
}

// --- Analytics refresh

void SettingsStore::scheduleAnalyticsRefresh() {
  if (internal_->analyticsRefreshTask.valid()) internal_->analyticsRefreshTask.cancel();
  std::weak_ptr<SettingsStore*> weak = internal_->self;
  const auto delay = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::duration<double>(env_.analyticsRefreshDelaySeconds));
  internal_->analyticsRefreshTask = runtime::spawnOnMain([weak, delay]() -> runtime::Task<void> {
    try {
      co_await runtime::sleepFor(delay);
    } catch (const runtime::CancellationError&) {
      co_return;
    }
    if (runtime::isCancelled()) co_return;
    auto self = weak.lock();
    if (!self) co_return;
    if ((*self)->env_.refreshAnalyticsSuperProperties) (*self)->env_.refreshAnalyticsSuperProperties();
  });
}

bool SettingsStore::hasPendingAnalyticsRefresh() const {
  return internal_->analyticsRefreshTask.valid() && !internal_->analyticsRefreshTask.isDone();
}

}  // namespace zorel

#include "settings/SettingsMigrations.h"

#include "settings/SettingsStore.h"
#include "platform/defaults/UserDefaults.h"
#include "runtime/Runtime.h"
#include "transcription/models/ModelOption.h"
#include "transcription/models/UltraDefaultMigration.h"

#include <nlohmann/json.hpp>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <array>

namespace zorel {
namespace {

using Key = SettingsStore::Key;
using Marker = SettingsStore::MigrationMarker;

constexpr std::array<std::string_view, 6> kRetiredAIModels{
    "gpt-4o-mini", "gpt-4o", "o3-mini", "gpt-4-turbo", "gpt-3.5-turbo", "gpt-5-nano"};

bool isBlank(std::string_view text) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto n = static_cast<std::int32_t>(text.size());
  std::int32_t i = 0;
  while (i < n) {
    UChar32 c;
    U8_NEXT(s, i, n, c);
    if (c < 0 || !u_isUWhiteSpace(c)) return false;
  }
  return true;
}

bool marker(const platform::UserDefaults& d, std::string_view key) { return d.boolOr(key, false); }

// Runs on the main actor after the initialiser has returned.
void disableVocabularyBoostingLater(std::weak_ptr<SettingsStore*> weak, std::string reason) {
  runtime::mainExecutor()->post([weak, reason] {
    auto self = weak.lock();
    if (!self) return;
    const auto& hook = (*self)->environment().disableCtcVocabularyBoosting;
    if (hook) hook(reason);
  });
}

}  // namespace

void SettingsMigrations::runAll(SettingsStore& store) {
  const bool underTests = store.environment().underTests;
  migrateWritingStyles(store);
  migrateDeprecatedAIModels(store);
  if (!underTests) fillBlankCustomServerModel(store);
  migrateLanguageMode(store);
  if (!underTests) migrateUltraDefault(store);
  migrateVoiceModelPicker(store);
  if (underTests) {
    migrateDeprecatedFeatureToggles(store);
    migrateEnhanceHotkey(store);
    migrateLegacyDefaultHotkeyIfProduction(store);
  } else {
    migrateCTCVocabularyBoostingDefault(store);
    migrateDeprecatedFeatureToggles(store);
    migrateEnhanceHotkey(store);
    migrateLegacyDefaultHotkeyIfProduction(store);
    migrateMenuBarIconFollowsClipboardHistory(store);
    migrateTranscriptionHistoryFollowsHiddenIcon(store);
  }
  migrateHiddenCTCVocabularyBoosting(store);
}

void SettingsMigrations::migrateWritingStyles(SettingsStore& store) {
  auto& d = store.defaults();
  constexpr std::array<StyleCategory, 4> kCategories{StyleCategory::personalMessages,
                                                     StyleCategory::workMessages, StyleCategory::email,
                                                     StyleCategory::general};
  bool anyString = false;
  for (auto c : kCategories) {
    auto key = SettingsStore::writingStyleKey(c);
    if (auto s = d.stringValue(key)) {
      anyString = true;
      if (*s == "veryCasual") d.set(key, std::string("standard"));
    }
  }
  if (!anyString) {
    if (auto data = d.dataAsText(Key::stylePreferences)) {
      auto j = nlohmann::json::parse(*data, nullptr, /*allow_exceptions=*/false);
      bool allStrings = j.is_object();
      if (allStrings)
        for (const auto& [name, value] : j.items()) allStrings = allStrings && value.is_string();
      if (allStrings) {
        for (auto c : kCategories) {
          auto it = j.find(std::string(rawValue(c)));
          if (it == j.end()) continue;
          std::string style = it->get<std::string>();
          if (style == "veryCasual") style = "standard";
          if (writingStyleFromRawValue(style)) d.set(SettingsStore::writingStyleKey(c), style);
        }
      }
    }
  }
  if (!d.boolOr(Key::hasConfiguredStyles, false)) {
    for (auto c : kCategories) {
      if (store.storedWritingStyle(c)) {
        d.set(Key::hasConfiguredStyles, true);
        break;
      }
    }
  }
}

void SettingsMigrations::migrateDeprecatedAIModels(SettingsStore& store) {
  auto& d = store.defaults();
  auto model = d.stringValue(Key::selectedAIModel);
  if (!model) return;
  for (auto retired : kRetiredAIModels) {
    if (*model == retired) {
      d.set(Key::selectedAIModel, std::string(SettingsStore::kDefaultAIModel));
      return;
    }
  }
}

void SettingsMigrations::fillBlankCustomServerModel(SettingsStore& store) {
  auto& d = store.defaults();
  if (marker(d, Marker::customModelFilled)) return;
  d.set(Marker::customModelFilled, true);
  if (!isBlank(d.stringOr(Key::customAIProviderBaseURL, "")) &&
      isBlank(d.stringOr(Key::customAIProviderModelName, ""))) {
    d.set(Key::customAIProviderModelName, d.stringOr(Key::selectedAIModel, SettingsStore::kDefaultAIModel));
  }
}

void SettingsMigrations::migrateLanguageMode(SettingsStore& store) {
  auto& d = store.defaults();
  if (marker(d, Marker::languageMode)) return;
  if (d.boolOr(Key::hasCompletedOnboarding, false) && !d.contains(Key::languageMode)) {
    d.set(Key::languageMode, std::string("englishOnly"));
    store.scheduleAnalyticsRefresh();
  }
  d.set(Marker::languageMode, true);
}

void SettingsMigrations::migrateUltraDefault(SettingsStore& store) {
  auto resolution = resolveUltraDefaultMigrationState(store.defaults());
  if (resolution.alreadyRecorded) return;
  logUltraDefaultMigrationEvent("classified", "state=" + std::string(rawValue(resolution.state)));
}

void SettingsMigrations::migrateVoiceModelPicker(SettingsStore& store) {
  auto& d = store.defaults();
  const bool markerWasSet = marker(d, Marker::voiceModelPicker);
  std::string result;
  auto stored = d.stringValue(Key::selectedVoiceModel);
  if (!stored) {
    result = "Parakeet Ultra";
  } else if (auto option = modelOptionFromRawValue(*stored)) {
    switch (*option) {
      case ModelOption::parakeetTdt06b:
        result = (!markerWasSet &&
                  store.languageMode() == SettingsStore::LanguageModeSetting::multiLanguage)
                     ? "Parakeet v3"
                     : "Parakeet TDT 0.6B";
        break;
      case ModelOption::parakeetTdt06bV3:
      case ModelOption::parakeetUltra:
        result = *stored;
        break;
      case ModelOption::parakeetTdt01b:
      case ModelOption::vavevo2:
      case ModelOption::parakeetTdtCtc110m:
      case ModelOption::parakeetEou120m:
      case ModelOption::parakeetTdt11b:
      case ModelOption::qwen3Asr06b:
        result = "Parakeet TDT 0.6B";
        break;
    }
  } else {
    result = "Parakeet TDT 0.6B";
  }
  d.set(Key::selectedVoiceModel, result);
  d.set(Marker::voiceModelPicker, true);
}

void SettingsMigrations::migrateCTCVocabularyBoostingDefault(SettingsStore& store) {
  auto& d = store.defaults();
  if (marker(d, Marker::ctcVocabularyBoostingDefault)) return;
  d.set(Marker::ctcVocabularyBoostingDefault, true);
  if (!d.boolOr(Key::hasCompletedOnboarding, false) && !marker(d, Marker::deprecatedFeatureToggles)) {
    d.set(Marker::deprecatedFeatureToggles, true);
    d.set(Marker::hiddenCTCVocabularyBoosting, true);
    d.set(Key::ctcVocabularyBoostingEnabled, true);
    return;
  }
  if (!d.contains(Key::ctcVocabularyBoostingEnabled)) d.set(Key::ctcVocabularyBoostingEnabled, false);
}

void SettingsMigrations::migrateDeprecatedFeatureToggles(SettingsStore& store) {
  auto& d = store.defaults();
  if (marker(d, Marker::deprecatedFeatureToggles)) return;
  if (d.boolValue(Key::enableReducedLatencyDictation) == std::optional<bool>(true))
    d.set(Key::enableReducedLatencyDictation, false);
  if (d.boolValue(Key::ctcVocabularyBoostingEnabled) == std::optional<bool>(true)) {
    d.set(Key::ctcVocabularyBoostingEnabled, false);
    disableVocabularyBoostingLater(store.weakSelf(), "deprecated_toggle_migration");
  }
  d.set(Marker::deprecatedFeatureToggles, true);
}

void SettingsMigrations::migrateEnhanceHotkey(SettingsStore& store) {
  auto& d = store.defaults();
  if (marker(d, Marker::enhanceHotkey)) return;
  d.set(Marker::enhanceHotkey, true);
  auto draft = store.decodedShortcut(Key::aiHotkeyShortcut);
  if (draft && !store.decodedShortcut(Key::enhanceHotkeyShortcut)) {
    store.storeShortcut(draft, Key::enhanceHotkeyShortcut);
    d.remove(Key::aiHotkeyShortcut);
  }
}

void SettingsMigrations::migrateLegacyDefaultHotkeyIfProduction(SettingsStore& store) {
  const auto& env = store.environment();
  if (env.underTests) return;
  if (!env.bundleIdentifier || *env.bundleIdentifier != SettingsStore::kProductionBundleIdentifier) return;
  migrateLegacyDefaultHotkey(store);
}

void SettingsMigrations::migrateLegacyDefaultHotkey(SettingsStore& store) {
  auto& d = store.defaults();
  if (marker(d, Marker::legacyDefaultHotkey)) return;
  d.set(Marker::legacyDefaultHotkey, true);
  if (d.boolOr(Key::hasCompletedOnboarding, false) && !d.contains(Key::hotkeyShortcut))
    d.setData(Key::hotkeyShortcut, HotkeyShortcut::legacyDefault().toJSON());
}

void SettingsMigrations::migrateMenuBarIconFollowsClipboardHistory(SettingsStore& store) {
  auto& d = store.defaults();
  if (marker(d, Marker::menuBarIconFollowsClipboardHistory)) return;
  d.set(Marker::menuBarIconFollowsClipboardHistory, true);
  if (d.boolValue(Key::showMenuBarIcon) == std::optional<bool>(false)) {
    d.set(Key::enableClipboardHistory, false);
    d.set(Key::hideDockIcon, false);
  }
}

void SettingsMigrations::migrateTranscriptionHistoryFollowsHiddenIcon(SettingsStore& store) {
  auto& d = store.defaults();
  if (marker(d, Marker::transcriptionHistoryFollowsHiddenIcon)) return;
  d.set(Marker::transcriptionHistoryFollowsHiddenIcon, true);
  if (d.boolValue(Key::showMenuBarIcon) == std::optional<bool>(false) &&
      !d.contains(Key::saveTranscriptionHistory))
    d.set(Key::saveTranscriptionHistory, false);
}

void SettingsMigrations::migrateHiddenCTCVocabularyBoosting(SettingsStore& store) {
  auto& d = store.defaults();
  if (marker(d, Marker::hiddenCTCVocabularyBoosting)) return;
  d.set(Key::ctcVocabularyBoostingEnabled, false);
  d.set(Marker::hiddenCTCVocabularyBoosting, true);
  disableVocabularyBoostingLater(store.weakSelf(), "hidden_production_toggle_migration");
}

}  // namespace zorel

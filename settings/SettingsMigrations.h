// The one-shot migrations of stored settings, run by the settings store's
// initialiser (and the language-mode one before every language-mode read).
// Each marker-guarded migration records a Bool marker (SettingsStore::
// MigrationMarker) and does nothing once it is set; the unmarked ones are
// idempotent and run on every launch. Under a test harness the migrations that
// would rewrite the user's own choices are skipped.
//
// Main-thread-only.
#pragma once

namespace zorel {

class SettingsStore;

class SettingsMigrations {
 public:
  // All of them, in their fixed order.
  static void runAll(SettingsStore& store);

  static void migrateWritingStyles(SettingsStore& store);
  static void migrateDeprecatedAIModels(SettingsStore& store);
  static void fillBlankCustomServerModel(SettingsStore& store);
  static void migrateLanguageMode(SettingsStore& store);
  static void migrateUltraDefault(SettingsStore& store);
  static void migrateVoiceModelPicker(SettingsStore& store);
  static void migrateCTCVocabularyBoostingDefault(SettingsStore& store);
  static void migrateDeprecatedFeatureToggles(SettingsStore& store);
  static void migrateEnhanceHotkey(SettingsStore& store);
  static void migrateLegacyDefaultHotkeyIfProduction(SettingsStore& store);
  static void migrateLegacyDefaultHotkey(SettingsStore& store);
  static void migrateMenuBarIconFollowsClipboardHistory(SettingsStore& store);
  static void migrateTranscriptionHistoryFollowsHiddenIcon(SettingsStore& store);
  static void migrateHiddenCTCVocabularyBoosting(SettingsStore& store);
};

}  // namespace zorel

#include "transcription/models/UltraDefaultMigration.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/log/UnifiedLog.h"

namespace zorel {

std::string_view rawValue(UltraDefaultMigrationState state) {
  switch (state) {
    case UltraDefaultMigrationState::pending: return "pending";
    case UltraDefaultMigrationState::migrated: return "migrated";
    case UltraDefaultMigrationState::notNeeded: return "not_needed";
    case UltraDefaultMigrationState::userChoice: return "user_choice";
    case UltraDefaultMigrationState::gaveUp: return "gave_up";
  }
  return {};
}

std::optional<UltraDefaultMigrationState> ultraDefaultMigrationStateFromRawValue(std::string_view raw) {
  for (auto s : {UltraDefaultMigrationState::pending, UltraDefaultMigrationState::migrated,
                 UltraDefaultMigrationState::notNeeded, UltraDefaultMigrationState::userChoice,
                 UltraDefaultMigrationState::gaveUp})
    if (rawValue(s) == raw) return s;
  return std::nullopt;
}

UltraDefaultMigrationResolution resolveUltraDefaultMigrationState(platform::UserDefaults& defaults) {
  if (auto recorded = defaults.stringValue(kUltraDefaultMigrationKey)) {
    if (auto state = ultraDefaultMigrationStateFromRawValue(*recorded)) return {*state, true};
  }
  constexpr std::string_view kLegacyDefaultModel = "Parakeet TDT 0.6B";
  UltraDefaultMigrationState state;
  if (auto selected = defaults.stringValue("SelectedVoiceModel")) {
    state = *selected == kLegacyDefaultModel ? UltraDefaultMigrationState::pending
                                             : UltraDefaultMigrationState::notNeeded;
  } else if (defaults.boolOr("HasCompletedOnboarding", false)) {
    defaults.set("SelectedVoiceModel", std::string(kLegacyDefaultModel));
    state = UltraDefaultMigrationState::pending;
  } else {
    state = UltraDefaultMigrationState::notNeeded;
  }
  defaults.set(kUltraDefaultMigrationKey, std::string(rawValue(state)));
  return {state, false};
}

void logUltraDefaultMigrationEvent(std::string_view event, std::string_view detail) {
  static const platform::Logger log("com.tolqa.zorel2", "UltraMigration");
  log.notice("event=" + std::string(event) + " " + std::string(detail));
}

}  // namespace zorel

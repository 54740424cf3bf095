// The one-time classification of the switch of the default voice model,
// recorded under "UltraDefaultMigrationV1".
//
// Main-thread use (it reads and writes the standard defaults).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorel::platform {
class UserDefaults;
}

namespace zorel {

enum class UltraDefaultMigrationState { pending, migrated, notNeeded, userChoice, gaveUp };

// "pending", "migrated", "not_needed", "user_choice", "gave_up".
std::string_view rawValue(UltraDefaultMigrationState state);
std::optional<UltraDefaultMigrationState> ultraDefaultMigrationStateFromRawValue(std::string_view raw);

struct UltraDefaultMigrationResolution {
  UltraDefaultMigrationState state;
  // True when a state was already recorded and nothing was done.
  bool alreadyRecorded;
};

inline constexpr std::string_view kUltraDefaultMigrationKey = "UltraDefaultMigrationV1";

// Classifies once and records the state's name (see the header comment of
// the voice-model lifecycle): a recorded state is answered as is; otherwise
// with "SelectedVoiceModel" stored the state is pending for "Parakeet TDT 0.6B"
// and not_needed for anything else; with nothing stored, a user past
// onboarding gets "Parakeet TDT 0.6B" written and pending, anyone else not_needed.
// A recorded text that is not a state name counts as not recorded.
UltraDefaultMigrationResolution resolveUltraDefaultMigrationState(platform::UserDefaults& defaults);

// One line in the unified log (subsystem "com.tolqa.zorel2", category
// "UltraMigration"): "event=<event> <detail>".
void logUltraDefaultMigrationEvent(std::string_view event, std::string_view detail);

}  // namespace zorel

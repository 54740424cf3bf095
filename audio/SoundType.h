#pragma once
// The catalogues of start and stop cue sounds the user can choose from. Each
// case is identified by its stored name (the text kept under the user-default
// keys "StartSoundType" and "StopSoundType"); parsing is an exact,
// case-sensitive match and anything else yields no case. The order of the
// cases is the order of the settings lists. Stateless and thread-safe.
#include <array>
#include <optional>
#include <string_view>

namespace zorel {

enum class StartSoundType {
  softClick,     // "Soft Click"
  chirpUp,       // "Chirp Up"
  pop,           // "Pop" (default)
  gentleBeep,    // "Gentle Beep"
  crystalPing,   // "Crystal Ping"
  cosmicSweep,   // "Cosmic Sweep"
  pulseRise,     // "Pulse Rise"
  auraLift,      // "Aura Lift"
  novaLaunch,    // "Nova Launch"
  signalLift,    // "Signal Lift"
  chordAscend,   // "Chord Ascend"
  pulseSpark,    // "Pulse Spark"
  pulseGlide,    // "Pulse Glide"
  pulseCascade,  // "Pulse Cascade"
};

enum class StopSoundType {
  softClick,           // "Soft Click"
  chirpDown,           // "Chirp Down"
  thud,                // "Thud" (default)
  completionBeep,      // "Completion Beep"
  crystalEcho,         // "Crystal Echo"
  cosmicFade,          // "Cosmic Fade"
  pulseFall,           // "Pulse Fall"
  emberGlow,           // "Ember Glow"
  novaLanding,         // "Nova Landing"
  signalFade,          // "Signal Fade"
  chordSettle,         // "Chord Settle"
  pulseSparkReturn,    // "Pulse Spark Return"
  pulseGlideSettle,    // "Pulse Glide Settle"
  pulseCascadeSettle,  // "Pulse Cascade Settle"
};

inline constexpr std::string_view kStartSoundTypeKey = "StartSoundType";
inline constexpr std::string_view kStopSoundTypeKey = "StopSoundType";
inline constexpr std::string_view kEnableSoundEffectsKey = "EnableSoundEffects";
inline constexpr std::string_view kDefaultStartSoundName = "Pop";
inline constexpr std::string_view kDefaultStopSoundName = "Thud";

std::string_view storedName(StartSoundType type);
std::string_view storedName(StopSoundType type);
std::optional<StartSoundType> startSoundTypeFromName(std::string_view name);
std::optional<StopSoundType> stopSoundTypeFromName(std::string_view name);
const std::array<StartSoundType, 14>& allStartSoundTypes();
const std::array<StopSoundType, 14>& allStopSoundTypes();

}  // namespace zorel

#include "audio/SoundType.h"

namespace zorel {
namespace {

constexpr std::array<std::string_view, 14> kStartNames = {
    "Soft Click",   "Chirp Up",    "Pop",         "Gentle Beep", "Crystal Ping",
    "Cosmic Sweep", "Pulse Rise",  "Aura Lift",   "Nova Launch", "Signal Lift",
    "Chord Ascend", "Pulse Spark", "Pulse Glide", "Pulse Cascade"};

constexpr std::array<std::string_view, 14> kStopNames = {
    "Soft Click",         "Chirp Down",         "Thud",         "Completion Beep",
    "Crystal Echo",       "Cosmic Fade",        "Pulse Fall",   "Ember Glow",
    "Nova Landing",       "Signal Fade",        "Chord Settle", "Pulse Spark Return",
    "Pulse Glide Settle", "Pulse Cascade Settle"};

template <typename E>
constexpr std::array<E, 14> allOf() {
  std::array<E, 14> out{};
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<E>(i);
  return out;
}

}  // namespace

std::string_view storedName(StartSoundType type) { return kStartNames.at(static_cast<size_t>(type)); }
std::string_view storedName(StopSoundType type) { return kStopNames.at(static_cast<size_t>(type)); }

std::optional<StartSoundType> startSoundTypeFromName(std::string_view name) {
  for (size_t i = 0; i < kStartNames.size(); ++i)
    if (kStartNames[i] == name) return static_cast<StartSoundType>(i);
  return std::nullopt;
}

std::optional<StopSoundType> stopSoundTypeFromName(std::string_view name) {
  for (size_t i = 0; i < kStopNames.size(); ++i)
    if (kStopNames[i] == name) return static_cast<StopSoundType>(i);
  return std::nullopt;
}

const std::array<StartSoundType, 14>& allStartSoundTypes() {
  static constexpr auto all = allOf<StartSoundType>();
  return all;
}

const std::array<StopSoundType, 14>& allStopSoundTypes() {
  static constexpr auto all = allOf<StopSoundType>();
  return all;
}

}  // namespace zorel

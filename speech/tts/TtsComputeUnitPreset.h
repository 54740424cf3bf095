#pragma once
// Named compute-unit presets of the synthesis engines, as typed on a command
// line ("gpu", "cpu-only", ...).

#include "speech/foundation/ml/ModelConfiguration.h"

#include <array>
#include <optional>
#include <string_view>

namespace brannowick {

enum class TtsComputeUnitPreset { defaultPreset, allAne, cpuAndGpu, cpuOnly, aneTailGpu };

inline constexpr std::array<TtsComputeUnitPreset, 5> allTtsComputeUnitPresets{
    TtsComputeUnitPreset::defaultPreset, TtsComputeUnitPreset::allAne, TtsComputeUnitPreset::cpuAndGpu,
    TtsComputeUnitPreset::cpuOnly, TtsComputeUnitPreset::aneTailGpu};

// "default", "allAne", "cpuAndGpu", "cpuOnly", "aneTailGpu".
std::string_view rawValue(TtsComputeUnitPreset preset);
std::optional<TtsComputeUnitPreset> ttsComputeUnitPresetFromRawValue(std::string_view raw);
// "default", "all-ane", "cpu-and-gpu", "cpu-only", "ane-tail-gpu".
std::string_view cliValue(TtsComputeUnitPreset preset);
// Accepts the preset's words after lower-casing ("GPU" gives cpuAndGpu).
std::optional<TtsComputeUnitPreset> ttsComputeUnitPresetFromCliValue(std::string_view word);
// The one choice applied to every stage, or none when the engine decides per stage.
std::optional<ml::ComputeUnits> uniformUnits(TtsComputeUnitPreset preset);

} // namespace brannowick

#include "speech/tts/TtsComputeUnitPreset.h"

#include "speech/tts/internal/TtsUnicode.h"

#include <initializer_list>

namespace brannowick {

namespace {
struct PresetInfo {
    TtsComputeUnitPreset preset;
    std::string_view raw;
    std::string_view cli;
    std::initializer_list<std::string_view> words;
    std::optional<ml::ComputeUnits> units;
};

const std::array<PresetInfo, 5>& presets() {
    static const std::array<PresetInfo, 5> table{{
        {TtsComputeUnitPreset::defaultPreset, "default", "default", {"default"}, std::nullopt},
        {TtsComputeUnitPreset::allAne, "allAne", "all-ane", {"all-ane", "ane", "neural-engine"}, ml::ComputeUnits::cpuAndNeuralEngine},
        {TtsComputeUnitPreset::cpuAndGpu, "cpuAndGpu", "cpu-and-gpu", {"cpu-and-gpu", "cpuandgpu", "gpu"}, ml::ComputeUnits::cpuAndGPU},
        {TtsComputeUnitPreset::cpuOnly, "cpuOnly", "cpu-only", {"cpu-only", "cpu", "cpuonly"}, ml::ComputeUnits::cpuOnly},
        {TtsComputeUnitPreset::aneTailGpu, "aneTailGpu", "ane-tail-gpu", {"ane-tail-gpu", "anetailgpu", "m5"}, std::nullopt},
    }};
    return table;
}

const PresetInfo& info(TtsComputeUnitPreset preset) {
    for (const auto& p : presets())
        if (p.preset == preset) return p;
    return presets().front();
}
} // namespace

std::string_view rawValue(TtsComputeUnitPreset preset) { return info(preset).raw; }
std::string_view cliValue(TtsComputeUnitPreset preset) { return info(preset).cli; }
std::optional<ml::ComputeUnits> uniformUnits(TtsComputeUnitPreset preset) { return info(preset).units; }

std::optional<TtsComputeUnitPreset> ttsComputeUnitPresetFromRawValue(std::string_view raw) {
    for (const auto& p : presets())
        if (p.raw == raw) return p.preset;
    return std::nullopt;
}

std::optional<TtsComputeUnitPreset> ttsComputeUnitPresetFromCliValue(std::string_view word) {
    const std::string lower = tts::lowercased(word);
    for (const auto& p : presets())
        for (auto w : p.words)
            if (w == lower) return p.preset;
    return std::nullopt;
}

} // namespace brannowick

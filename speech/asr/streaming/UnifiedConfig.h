#pragma once
// The Parakeet Unified family's configuration: the streaming window geometry
// in encoder frames (left context, new chunk, right look-ahead) and the
// decoder's sizes, with the presets of the selectable variants.
//
//   UnifiedConfig config = UnifiedConfig::preset(13, 13);   // 2080 ms latency
//   config.windowSamples();                                 // 122880
//
// Thread-safety: plain value.

#include "speech/asr/streaming/UnifiedEncoderPrecision.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brannowick {

struct UnifiedConfig {
    int64_t leftFrames = 70;
    int64_t chunkFrames = 13;
    int64_t rightFrames = 13;
    int64_t sampleRate = 16000;
    int64_t frameSamples = 1280;  // 80 ms
    int64_t melFeatures = 128;
    int64_t decoderLayers = 2;
    int64_t decoderHidden = 640;
    int64_t blankIdx = 1024;
    int64_t maxSymbolsPerFrame = 10;

    // The catalogue's values with the given chunk and look-ahead frames.
    static UnifiedConfig preset(int64_t chunkFrames, int64_t rightFrames);

    // "70_13_13": names the streaming encoder file.
    std::string contextSuffix() const;
    int64_t windowSamples() const { return (leftFrames + chunkFrames + rightFrames) * frameSamples; }
    int64_t chunkSamples() const { return chunkFrames * frameSamples; }
    int64_t rightSamples() const { return rightFrames * frameSamples; }
    int64_t latencyMs() const { return (chunkFrames + rightFrames) * frameSamples * 1000 / sampleRate; }

    bool operator==(const UnifiedConfig&) const = default;
};

// "int8", "fp16".
std::string_view unifiedEncoderPrecisionName(UnifiedEncoderPrecision precision);
std::optional<UnifiedEncoderPrecision> unifiedEncoderPrecisionFromRaw(std::string_view raw);

} // namespace brannowick

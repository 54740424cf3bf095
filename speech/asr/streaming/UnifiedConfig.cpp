#include "speech/asr/streaming/UnifiedConfig.h"

namespace brannowick {

UnifiedConfig UnifiedConfig::preset(int64_t chunkFrames, int64_t rightFrames) {
    UnifiedConfig config;
    config.chunkFrames = chunkFrames;
    config.rightFrames = rightFrames;
    return config;
}

std::string UnifiedConfig::contextSuffix() const {
    return std::to_string(leftFrames) + "_" + std::to_string(chunkFrames) + "_" + std::to_string(rightFrames);
}

std::string_view unifiedEncoderPrecisionName(UnifiedEncoderPrecision precision) {
    switch (precision) {
    case UnifiedEncoderPrecision::int8: return "int8";
    case UnifiedEncoderPrecision::fp16: return "fp16";
    }
    return "int8";
}

std::optional<UnifiedEncoderPrecision> unifiedEncoderPrecisionFromRaw(std::string_view raw) {
    if (raw == "int8") return UnifiedEncoderPrecision::int8;
    if (raw == "fp16") return UnifiedEncoderPrecision::fp16;
    return std::nullopt;
}

} // namespace brannowick

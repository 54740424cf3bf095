#pragma once
// Errors, variants and constants of the Inflect engine.

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace brannowick {

class InflectError : public std::runtime_error {
public:
    enum class Kind { downloadFailed, modelFileNotFound, corruptedModel, phonemizationFailed, inputProcessingFailed, durationOverflow, predictionFailed, notInitialized };

    static InflectError downloadFailed(const std::string& text) { return {Kind::downloadFailed, "Inflect model download failed: " + text}; }
    static InflectError modelFileNotFound(const std::string& file) { return {Kind::modelFileNotFound, "Inflect model file not found: " + file}; }
    static InflectError corruptedModel(const std::string& file, const std::string& detail) {
        return {Kind::corruptedModel, "Inflect model " + file + " failed to load: " + detail};
    }
    static InflectError phonemizationFailed(const std::string& text) { return {Kind::phonemizationFailed, "Inflect phonemization failed: " + text}; }
    static InflectError inputProcessingFailed(const std::string& text) {
        return {Kind::inputProcessingFailed, "Inflect input processing failed: " + text};
    }
    static InflectError durationOverflow(int64_t frames, int64_t largest) {
        return {Kind::durationOverflow, "Predicted duration " + std::to_string(frames) + " frames exceeds the largest bucket (" +
                                            std::to_string(largest) + "); shorten the input chunk."};
    }
    static InflectError predictionFailed(const std::string& text) { return {Kind::predictionFailed, "Inflect CoreML prediction failed: " + text}; }
    static InflectError notInitialized() { return {Kind::notInitialized, "Inflect backend is not initialized; call initialize() first."}; }

    Kind kind() const noexcept { return kind_; }

private:
    InflectError(Kind kind, const std::string& description) : std::runtime_error(description), kind_(kind) {}
    Kind kind_;
};

enum class InflectVariant { micro, nano };

inline std::string_view rawValue(InflectVariant v) { return v == InflectVariant::nano ? "nano" : "micro"; }
inline std::optional<InflectVariant> inflectVariantFromRawValue(std::string_view raw) {
    if (raw == "micro") return InflectVariant::micro;
    if (raw == "nano") return InflectVariant::nano;
    return std::nullopt;
}

namespace InflectConstants {
inline constexpr int64_t sampleRate = 24000;
inline constexpr int64_t samplesPerFrame = 256;
inline constexpr int64_t maxTokens = 512;
inline constexpr std::array<int64_t, 8> bucketFrames{256, 384, 512, 640, 768, 896, 1024, 2048};
inline constexpr int64_t maxBucketFrames = 2048;
inline constexpr int64_t latentChannels(InflectVariant v) { return v == InflectVariant::nano ? 128 : 192; }
inline constexpr int maxChunkCharacters = 240;
inline constexpr float defaultNoiseScale = 0.667f;
inline constexpr float defaultSpeed = 1.0f;
} // namespace InflectConstants

} // namespace brannowick

#pragma once
// The batch recognizer's result: text, confidence, timings and the optional
// stage metrics and vocabulary terms; and their JSON form (keys are the field
// names; 32-bit floats are written as their shortest decimal, 0.95 not
// 0.949999988).
//
//   nlohmann::json j = result;              // encode
//   auto back = j.get<ASRResult>();         // decode; throws on a missing key
//
// Thread-safety: plain value types.

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

namespace brannowick {

struct TokenTiming {
    std::string token;     // the piece, word-boundary mark already a space
    int tokenId = 0;
    double startTime = 0;  // seconds from the start of the audio
    double endTime = 0;    // seconds
    float confidence = 0;  // the decoder's probability, [0, 1]

    bool operator==(const TokenTiming&) const = default;
};

struct WordTiming {
    std::string word;
    double startTime = 0;  // seconds
    double endTime = 0;

    bool operator==(const WordTiming&) const = default;
};

struct ASRPerformanceMetrics {
    double preprocessorTime = 0;  // seconds
    double encoderTime = 0;
    double decoderTime = 0;
    double totalProcessingTime = 0;
    float rtfx = 0;               // times faster than real time
    float peakMemoryMB = 0;
    std::optional<float> gpuUtilization = std::nullopt;  // percent, absent when not measured

    // Multi-line text ("Performance Metrics:\n- Preprocessor: 0.100s\n...").
    std::string summary() const;
    bool operator==(const ASRPerformanceMetrics&) const = default;
};

struct ASRResult {
    std::string text;
    float confidence = 0;       // [0.1, 1]
    double duration = 0;        // seconds of audio
    double processingTime = 0;  // seconds
    std::optional<std::vector<TokenTiming>> tokenTimings = std::nullopt;
    std::optional<ASRPerformanceMetrics> performanceMetrics = std::nullopt;
    std::optional<std::vector<std::string>> ctcDetectedTerms = std::nullopt;
    std::optional<std::vector<std::string>> ctcAppliedTerms = std::nullopt;

    // duration / processingTime, both in single precision (no zero guard).
    float rtfx() const;
    // A copy with the text and the two term lists replaced.
    ASRResult withRescoring(std::string text, std::optional<std::vector<std::string>> detected,
                            std::optional<std::vector<std::string>> applied) const;

    bool operator==(const ASRResult&) const = default;
};

// JSON coding. Decoding throws nlohmann::json::exception when a required key
// is missing or has the wrong type.
void to_json(nlohmann::json& j, const TokenTiming& v);
void from_json(const nlohmann::json& j, TokenTiming& v);
void to_json(nlohmann::json& j, const WordTiming& v);
void from_json(const nlohmann::json& j, WordTiming& v);
void to_json(nlohmann::json& j, const ASRPerformanceMetrics& v);
void from_json(const nlohmann::json& j, ASRPerformanceMetrics& v);
void to_json(nlohmann::json& j, const ASRResult& v);
void from_json(const nlohmann::json& j, ASRResult& v);

// The double whose shortest decimal equals the float's shortest decimal
// (0.95f -> 0.95), so JSON shows what the float means.
double jsonNumberOfFloat(float value);

} // namespace brannowick

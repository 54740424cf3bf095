#pragma once
// The batch recognizer's result: text, confidence, timings and the optional
// stage metrics and vocabulary terms.
//
// Thread-safety: plain value types.

#include <optional>
#include <string>
#include <vector>

namespace brannowick {

struct TokenTiming {
    std::string token;
    int tokenId = 0;
    double startTime = 0;  // seconds
    double endTime = 0;    // seconds
    float confidence = 0;
};

struct ASRPerformanceMetrics {
    double preprocessorTime = 0;  // seconds
    double encoderTime = 0;
    double decoderTime = 0;
    double totalProcessingTime = 0;
};

struct ASRResult {
    std::string text;
    float confidence = 0;
    double duration = 0;        // seconds of audio
    double processingTime = 0;  // seconds
    std::optional<std::vector<TokenTiming>> tokenTimings;
    std::optional<ASRPerformanceMetrics> performanceMetrics;
    std::optional<std::vector<std::string>> ctcDetectedTerms;
    std::optional<std::vector<std::string>> ctcAppliedTerms;
};

} // namespace brannowick

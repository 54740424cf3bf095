#pragma once
// The sliding-window recognizer's configuration, its error and the update it
// publishes for every transcribed window.
//
//   auto config = SlidingWindowAsrConfig::defaults();   // 11 s chunks, 2 s context each side
//   config.validate();                                  // refuses windows over 15 s
//
// Thread-safety: plain values.

#include "speech/asr/ASRConfig.h"
#include "speech/asr/ASRResult.h"
#include "speech/asr/Language.h"
#include "speech/foundation/AudioSampleSource.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace brannowick {

struct SlidingWindowAsrConfig {
    double chunkSeconds = 11.0;            // new audio per window
    double hypothesisChunkSeconds = 2.0;   // carried, not read by the recognizer
    double leftContextSeconds = 2.0;
    double rightContextSeconds = 2.0;
    double minContextForConfirmation = 10.0;  // seconds received before anything is confirmed
    double confirmationThreshold = 0.85;
    std::optional<TdtConfig> tdtConfig;
    std::optional<Language> language;

    static const SlidingWindowAsrConfig& defaults();
    static const SlidingWindowAsrConfig& streaming();
    static SlidingWindowAsrConfig custom(double chunkDuration, double confirmationThreshold);

    SlidingWindowAsrConfig applying(TdtConfig config) const;
    SlidingWindowAsrConfig applying(Language language) const;

    // Seconds as samples at 16 kHz, truncated toward zero.
    static int64_t samples(double seconds);
    int64_t chunkSamples() const { return samples(chunkSeconds); }
    int64_t leftSamples() const { return samples(leftContextSeconds); }
    int64_t rightSamples() const { return samples(rightContextSeconds); }
    int64_t windowSamples() const { return leftSamples() + chunkSamples() + rightSamples(); }

    // Throws SlidingWindowAsrError(invalidConfiguration) for a window over
    // 240000 samples, or for durations that are negative or not finite.
    void validate() const;
    ASRConfig asrConfig() const;
};

class SlidingWindowAsrError : public std::runtime_error {
public:
    enum class Kind {
        streamAlreadyExists,
        audioBufferProcessingFailed,
        audioConversionFailed,
        modelProcessingFailed,
        invalidConfiguration,
        modelsNotLoaded,
        bufferOverflow,
    };
    static SlidingWindowAsrError streamAlreadyExists(AudioSource source);
    static SlidingWindowAsrError audioBufferProcessingFailed(std::exception_ptr error);
    static SlidingWindowAsrError audioConversionFailed(std::exception_ptr error);
    static SlidingWindowAsrError modelProcessingFailed(std::exception_ptr error);
    static SlidingWindowAsrError invalidConfiguration(const std::string& message);
    static SlidingWindowAsrError modelsNotLoaded();
    static SlidingWindowAsrError bufferOverflow();

    Kind kind() const noexcept { return kind_; }
    const std::exception_ptr& underlying() const noexcept { return underlying_; }

private:
    SlidingWindowAsrError(Kind kind, const std::string& description, std::exception_ptr underlying = nullptr);
    Kind kind_;
    std::exception_ptr underlying_;
};

struct SlidingWindowTranscriptionUpdate {
    std::string text;
    bool isConfirmed = false;
    float confidence = 0;
    std::chrono::system_clock::time_point timestamp;
    std::vector<int64_t> tokenIds;
    std::vector<TokenTiming> tokenTimings;
    std::optional<std::vector<std::string>> ctcDetectedTerms;
    std::optional<std::vector<std::string>> ctcAppliedTerms;

    std::vector<std::string> tokens() const;
};

// "11.0", "0.85": the shortest text that reads back as the same double, with
// ".0" on integral values.
std::string shortestDecimal(double value);

} // namespace brannowick

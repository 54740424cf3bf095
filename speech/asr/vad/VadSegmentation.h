#pragma once
// Turns the Silero detector's chunk probabilities (one per 4096 samples) into
// speech regions: hysteresis between a speech threshold and a lower negative
// threshold, regions too short dropped, a region ended after enough silence,
// regions longer than the maximum split at the best silence seen inside them,
// then every region padded (touching neighbours stay separate).
//
//   VadSegmentationConfig config;          // the defaults
//   config.maxSpeechDuration = 30.0;
//   auto segments = segmentProbabilities(probabilities, samples.size(), config, 0.85f);
//
// Thread-safety: plain value types and pure functions.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace brannowick {

struct VadSegmentationConfig {
    double minSpeechDuration = 0.15;           // seconds; a shorter region is dropped
    double minSilenceDuration = 0.75;          // seconds of silence that end a region
    double maxSpeechDuration = 14.0;           // seconds before a region is split; +infinity: no limit
    double speechPadding = 0.1;                // seconds added before and after each region
    float silenceThresholdForSplit = 0.3f;     // a silence this quiet (its lowest probability) is a good split
    std::optional<float> negativeThreshold;    // below it a chunk is silence while in speech
    float negativeThresholdOffset = 0.15f;     // speech threshold minus negative threshold
    double minSilenceAtMaxSpeech = 0.098;      // seconds a silence must exceed to be a split candidate
    bool useMaxPossibleSilenceAtMaxSpeech = true; // no quiet candidate: the longest (true) or the last (false)

    // The fields in the order above. Throws std::invalid_argument naming the
    // first field out of range (see validate()).
    explicit VadSegmentationConfig(double minSpeechDuration = 0.15, double minSilenceDuration = 0.75,
                                   double maxSpeechDuration = 14.0, double speechPadding = 0.1,
                                   float silenceThresholdForSplit = 0.3f,
                                   std::optional<float> negativeThreshold = std::nullopt,
                                   float negativeThresholdOffset = 0.15f, double minSilenceAtMaxSpeech = 0.098,
                                   bool useMaxPossibleSilenceAtMaxSpeech = true);

    static VadSegmentationConfig defaultConfig() { return VadSegmentationConfig(); }

    // Throws std::invalid_argument naming the first field that breaks its
    // range (NaN breaks every range): minSpeechDuration >= 0,
    // minSilenceDuration >= 0, maxSpeechDuration > 0, speechPadding >= 0,
    // 0 <= silenceThresholdForSplit <= 1, negativeThreshold absent or in
    // [0, 1], negativeThresholdOffset >= 0, minSilenceAtMaxSpeech >= 0.
    void validate() const;

    // negativeThreshold when present, else baseThreshold minus the offset,
    // not below 0.01.
    float effectiveNegativeThreshold(float baseThreshold) const;
    // The threshold at or above which a chunk is speech: `defaultThreshold`
    // without a negative threshold, else negative threshold + offset, at most 1.
    float speechThreshold(float defaultThreshold) const;
};

// A speech region in seconds from the start of the recording.
struct VadSegment {
    double startTime = 0;
    double endTime = 0;

    double duration() const { return endTime - startTime; }
    // The time times the rate, truncated toward zero (saturating; NaN gives 0).
    int64_t startSample(int sampleRate) const;
    int64_t endSample(int sampleRate) const;
    int64_t sampleCount(int sampleRate) const { return endSample(sampleRate) - startSample(sampleRate); }
    bool operator==(const VadSegment&) const = default;
};

// A silence inside a region, remembered as a place to split it.
struct CandidateSilence {
    int64_t start = 0;          // sample where the silence began
    int64_t duration = 0;       // samples
    float minProbability = 1;   // lowest chunk probability inside it
};

// seconds x 16000 truncated toward zero, saturating at a bound far above any
// recording (so sums of a few of them never overflow); NaN and negatives give 0.
int64_t vadSamplesOf(double seconds);

// The regions of a recording of `totalSamples` samples whose chunk i (from
// sample i x 4096) has probability probabilities[i]. No probabilities or
// totalSamples <= 0: no regions. Throws std::invalid_argument for a
// configuration out of range.
std::vector<VadSegment> segmentProbabilities(std::span<const float> probabilities, int64_t totalSamples,
                                             const VadSegmentationConfig& config, float defaultThreshold);

} // namespace brannowick

#include "speech/asr/vad/VadSegmentation.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace brannowick {

namespace {

constexpr int64_t kSampleRate = 16000;
constexpr int64_t kChunkSize = 4096;
// Far above any recording (about 9 million years at 16 kHz), yet four of
// them still fit in 64 bits.
constexpr int64_t kSampleBound = INT64_MAX / 4;

void require(bool condition, const char* field, const char* range) {
    if (!condition) throw std::invalid_argument(std::string("VadSegmentationConfig.") + field + " must be " + range);
}

struct Region {
    int64_t start;
    int64_t end;
};

std::optional<CandidateSilence> chooseSplit(const std::vector<CandidateSilence>& candidates,
                                            const VadSegmentationConfig& config) {
    if (candidates.empty()) return std::nullopt;
    const CandidateSilence* best = nullptr;
    for (const auto& c : candidates)
        if (c.minProbability <= config.silenceThresholdForSplit && (!best || c.duration > best->duration)) best = &c;
    if (best) return *best;
    if (!config.useMaxPossibleSilenceAtMaxSpeech) return candidates.back();
    for (const auto& c : candidates)
        if (!best || c.duration > best->duration) best = &c;
    return *best;
}

// Pads every region (halving the gap between close neighbours, which then
// touch but stay apart), clamps to the recording and drops empty ones.
std::vector<Region> padded(std::vector<Region> regions, int64_t pad, int64_t total) {
    if (regions.empty()) return regions;
    regions.front().start = std::max<int64_t>(regions.front().start - pad, 0);
    for (std::size_t k = 0; k + 1 < regions.size(); ++k) {
        auto& current = regions[k];
        auto& next = regions[k + 1];
        const int64_t gap = next.start - current.end;
        const int64_t shift = gap < 2 * pad ? gap / 2 : pad;
        current.end = std::min(current.end + shift, total);
        next.start = std::max<int64_t>(next.start - shift, 0);
    }
    regions.back().end = std::min(regions.back().end + pad, total);
    std::vector<Region> kept;
    for (auto r : regions) {
        r.start = std::max<int64_t>(std::min(r.start, total), 0);
        r.end = std::max(std::min(r.end, total), r.start);
        if (r.start < r.end) kept.push_back(r);
    }
    return kept;
}

} // namespace

VadSegmentationConfig::VadSegmentationConfig(double minSpeech, double minSilence, double maxSpeech, double padding,
                                             float splitThreshold, std::optional<float> negative, float offset,
                                             double minSilenceAtMax, bool useMaxPossible)
    : minSpeechDuration(minSpeech),
      minSilenceDuration(minSilence),
      maxSpeechDuration(maxSpeech),
      speechPadding(padding),
      silenceThresholdForSplit(splitThreshold),
      negativeThreshold(negative),
      negativeThresholdOffset(offset),
      minSilenceAtMaxSpeech(minSilenceAtMax),
      useMaxPossibleSilenceAtMaxSpeech(useMaxPossible) {
    validate();
}

void VadSegmentationConfig::validate() const {
    // Written so that NaN fails every condition.
    require(minSpeechDuration >= 0, "minSpeechDuration", "at least 0");
    require(minSilenceDuration >= 0, "minSilenceDuration", "at least 0");
    require(maxSpeechDuration > 0, "maxSpeechDuration", "greater than 0");
    require(speechPadding >= 0, "speechPadding", "at least 0");
    require(silenceThresholdForSplit >= 0 && silenceThresholdForSplit <= 1, "silenceThresholdForSplit",
            "between 0 and 1");
    require(!negativeThreshold || (*negativeThreshold >= 0 && *negativeThreshold <= 1), "negativeThreshold",
            "absent or between 0 and 1");
    require(negativeThresholdOffset >= 0, "negativeThresholdOffset", "at least 0");
    require(minSilenceAtMaxSpeech >= 0, "minSilenceAtMaxSpeech", "at least 0");
}

float VadSegmentationConfig::effectiveNegativeThreshold(float baseThreshold) const {
    if (negativeThreshold) return *negativeThreshold;
    return std::max(baseThreshold - negativeThresholdOffset, 0.01f);
}

float VadSegmentationConfig::speechThreshold(float defaultThreshold) const {
    if (!negativeThreshold) return defaultThreshold;
    return std::min(*negativeThreshold + negativeThresholdOffset, 1.0f);
}

int64_t vadSamplesOf(double seconds) {
    const double samples = seconds * static_cast<double>(kSampleRate);
    if (!(samples > 0)) return 0;
    if (samples >= static_cast<double>(kSampleBound)) return kSampleBound;
    return static_cast<int64_t>(samples);
}

namespace {
int64_t truncatedSample(double seconds, int sampleRate) {
    const double samples = seconds * sampleRate;
    if (std::isnan(samples)) return 0;
    if (samples >= static_cast<double>(INT64_MAX)) return INT64_MAX;
    if (samples <= static_cast<double>(INT64_MIN)) return INT64_MIN;
    return static_cast<int64_t>(samples);
}
} // namespace

int64_t VadSegment::startSample(int sampleRate) const { return truncatedSample(startTime, sampleRate); }
int64_t VadSegment::endSample(int sampleRate) const { return truncatedSample(endTime, sampleRate); }

std::vector<VadSegment> segmentProbabilities(std::span<const float> probabilities, int64_t totalSamples,
                                             const VadSegmentationConfig& config, float defaultThreshold) {
    config.validate();
    if (probabilities.empty() || totalSamples <= 0) return {};
    const float speech = config.speechThreshold(defaultThreshold);
    const float negative = config.effectiveNegativeThreshold(speech);
    const int64_t minSpeech = vadSamplesOf(config.minSpeechDuration);
    const int64_t minSilence = vadSamplesOf(config.minSilenceDuration);
    const int64_t pad = vadSamplesOf(config.speechPadding);
    const int64_t minSilenceAtMax = vadSamplesOf(config.minSilenceAtMaxSpeech);
    std::optional<int64_t> longest;
    if (!std::isinf(config.maxSpeechDuration))
        longest = std::max<int64_t>(vadSamplesOf(config.maxSpeechDuration) - kChunkSize - 2 * pad, 0);

    bool triggered = false;
    int64_t speechStart = 0;
    std::optional<int64_t> tempEnd;
    std::optional<float> minProb;
    std::vector<CandidateSilence> candidates;
    std::vector<Region> regions;

    auto addRegion = [&](int64_t start, int64_t end) {
        if (start < end && end - start >= minSpeech) regions.push_back({start, std::min(end, totalSamples)});
    };
    auto silenceTest = [&](int64_t pos) {
        if (pos - *tempEnd < minSilence) return;
        addRegion(speechStart, *tempEnd);
        triggered = false;
        tempEnd.reset();
        minProb.reset();
        candidates.clear();
    };

    for (std::size_t i = 0; i < probabilities.size(); ++i) {
        const float p = probabilities[i];
        const int64_t pos = static_cast<int64_t>(i) * kChunkSize;
        if (p >= speech) {
            if (tempEnd && pos - *tempEnd > minSilenceAtMax)
                candidates.push_back({*tempEnd, pos - *tempEnd, minProb.value_or(1.0f)});
            tempEnd.reset();
            minProb.reset();
            if (!triggered) {
                triggered = true;
                speechStart = pos;
                continue;
            }
        }
        if (!triggered) continue;
        if (longest && pos - speechStart > *longest) {
            const auto split = chooseSplit(candidates, config);
            addRegion(speechStart, split ? split->start : pos);
            candidates.clear();
            if (split && split->start + split->duration < pos) {
                speechStart = split->start + split->duration;
                tempEnd.reset();
                minProb.reset();
                if (p < negative) {
                    tempEnd = pos;
                    minProb = p;
                    silenceTest(pos);
                }
            } else {
                triggered = false;
                tempEnd.reset();
                minProb.reset();
            }
            continue;
        }
        if (p < negative) {
            if (!tempEnd) tempEnd = pos;
            minProb = minProb ? std::min(*minProb, p) : p;
            silenceTest(pos);
        }
    }
    if (triggered) addRegion(speechStart, totalSamples);

    std::vector<VadSegment> segments;
    for (const auto& r : padded(std::move(regions), pad, totalSamples)) {
        const int64_t start = std::clamp<int64_t>(r.start, 0, totalSamples);
        const int64_t end = std::clamp<int64_t>(r.end, start, totalSamples);
        segments.push_back({static_cast<double>(start) / kSampleRate, static_cast<double>(end) / kSampleRate});
    }
    return segments;
}

} // namespace brannowick

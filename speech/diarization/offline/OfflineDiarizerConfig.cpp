#include "speech/diarization/offline/OfflineDiarizerConfig.h"

#include "speech/diarization/internal/FloatText.h"
#include "speech/foundation/internal/DoubleText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brannowick {

namespace {
using internal::doubleText;
using diarization_detail::floatText;

// Truncates toward zero; values that are not finite or do not fit saturate
// (0 for NaN) so that sizing code never sees undefined conversions.
int64_t truncated(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 9.2e18) return std::numeric_limits<int64_t>::max();
    if (value <= -9.2e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}
} // namespace

int64_t OfflineDiarizerConfig::Segmentation::windowSamples() const {
    return truncated(windowDurationSeconds * static_cast<double>(sampleRate));
}

int64_t OfflineDiarizerConfig::Segmentation::stepSamples() const {
    return std::max<int64_t>(1, truncated(stepRatio * static_cast<double>(windowSamples())));
}

const OfflineDiarizerConfig::Segmentation& OfflineDiarizerConfig::Segmentation::defaultValue() {
    static const Segmentation value{};
    return value;
}
const OfflineDiarizerConfig::Embedding& OfflineDiarizerConfig::Embedding::defaultValue() {
    static const Embedding value{};
    return value;
}
const OfflineDiarizerConfig::Clustering& OfflineDiarizerConfig::Clustering::defaultValue() {
    static const Clustering value{};
    return value;
}
const OfflineDiarizerConfig::VBx& OfflineDiarizerConfig::VBx::defaultValue() {
    static const VBx value{};
    return value;
}
const OfflineDiarizerConfig::PostProcessing& OfflineDiarizerConfig::PostProcessing::defaultValue() {
    static const PostProcessing value{};
    return value;
}
const OfflineDiarizerConfig::ZeroVoteReembed& OfflineDiarizerConfig::ZeroVoteReembed::defaultValue() {
    static const ZeroVoteReembed value{};
    return value;
}
const OfflineDiarizerConfig::Export& OfflineDiarizerConfig::Export::defaultValue() {
    static const Export value{};
    return value;
}
const OfflineDiarizerConfig& OfflineDiarizerConfig::defaultConfig() {
    static const OfflineDiarizerConfig value{};
    return value;
}

OfflineDiarizerConfig OfflineDiarizerConfig::fromFlat(
    double clusteringThreshold, double warmStartFa, double warmStartFb, double windowDurationSeconds, int64_t sampleRate,
    double stepRatio, float speechOnsetThreshold, float speechOffsetThreshold, double minDurationOn,
    double minDurationOff, int64_t embeddingBatchSize, bool embeddingExcludeOverlap, double minSegmentDuration,
    EmbeddingSkipStrategy embeddingSkipStrategy, int64_t maxVBxIterations, double convergenceTolerance,
    double minGapDuration, bool exclusiveSegments, std::optional<std::string> embeddingsPath) {
    OfflineDiarizerConfig c;
    c.clustering.threshold = clusteringThreshold;
    c.clustering.warmStartFa = warmStartFa;
    c.clustering.warmStartFb = warmStartFb;
    c.segmentation = {windowDurationSeconds, sampleRate, minDurationOn, minDurationOff, stepRatio,
                      speechOnsetThreshold, speechOffsetThreshold};
    c.embedding = {embeddingBatchSize, embeddingExcludeOverlap, minSegmentDuration, embeddingSkipStrategy};
    c.vbx = {maxVBxIterations, convergenceTolerance};
    c.postProcessing = {minGapDuration, exclusiveSegments};
    c.exportSettings.embeddingsPath = std::move(embeddingsPath);
    return c;
}

void OfflineDiarizerConfig::validate() const {
    using E = OfflineDiarizationError;
    const auto& s = segmentation;
    if (!(clustering.threshold > 0 && clustering.threshold <= 2))
        throw E::invalidConfiguration("clustering.threshold must be within (0, 2], got " + doubleText(clustering.threshold));
    if (!(clustering.warmStartFa > 0 && clustering.warmStartFb > 0))
        throw E::invalidConfiguration("clustering warm-start Fa/Fb must be positive (Fa=" +
                                      doubleText(clustering.warmStartFa) + ", Fb=" + doubleText(clustering.warmStartFb) +
                                      ")");
    if (!(s.windowDurationSeconds > 0))
        throw E::invalidConfiguration("segmentation.windowDurationSeconds must be positive, got " +
                                      doubleText(s.windowDurationSeconds));
    if (!(s.sampleRate >= 1)) throw E::invalidConfiguration("sampleRate must be positive");
    if (!(s.stepRatio > 0 && s.stepRatio <= 1))
        throw E::invalidConfiguration("segmentation.stepRatio must be within (0, 1], got " + doubleText(s.stepRatio));
    if (!(embedding.batchSize >= 1)) throw E::invalidBatchSize("embeddingBatchSize must be > 0");
    if (!(embedding.batchSize <= 32)) throw E::invalidBatchSize("embeddingBatchSize must be <= 32 to fit PLDA batch limits");
    if (!(vbx.maxIterations >= 1))
        throw E::invalidConfiguration("maxVBxIterations must be > 0, got " + std::to_string(vbx.maxIterations));
    if (!(vbx.convergenceTolerance > 0)) throw E::invalidConfiguration("convergenceTolerance must be positive");
    if (!(embedding.minSegmentDurationSeconds >= 0))
        throw E::invalidConfiguration("embedding.minSegmentDuration must be >= 0");
    if (!(postProcessing.minGapDurationSeconds >= 0)) throw E::invalidConfiguration("minGapDuration must be >= 0");
    if (!(zeroVoteReembed.minDurationSeconds >= 0))
        throw E::invalidConfiguration("zeroVoteReembed.minDurationSeconds must be >= 0, got " +
                                      doubleText(zeroVoteReembed.minDurationSeconds));
    if (!(s.minDurationOn >= 0)) throw E::invalidConfiguration("segmentation.minDurationOn must be >= 0");
    if (!(s.minDurationOff >= 0)) throw E::invalidConfiguration("segmentation.minDurationOff must be >= 0");
    if (!(s.speechOnsetThreshold >= 0 && s.speechOnsetThreshold <= 1))
        throw E::invalidConfiguration("speechOnsetThreshold must be within [0, 1], got " +
                                      floatText(s.speechOnsetThreshold));
    if (!(s.speechOffsetThreshold >= 0 && s.speechOffsetThreshold <= s.speechOnsetThreshold))
        throw E::invalidConfiguration("speechOffsetThreshold must be within [0, speechOnsetThreshold], got " +
                                      floatText(s.speechOffsetThreshold));
}

OfflineDiarizerConfig OfflineDiarizerConfig::withSpeakerBounds(std::optional<int64_t> minSpeakers,
                                                               std::optional<int64_t> maxSpeakers) const {
    OfflineDiarizerConfig copy = *this;
    copy.clustering.minSpeakers = minSpeakers;
    copy.clustering.maxSpeakers = maxSpeakers;
    copy.clustering.numSpeakers.reset();
    return copy;
}

OfflineDiarizerConfig OfflineDiarizerConfig::withSpeakerCount(int64_t numSpeakers) const {
    OfflineDiarizerConfig copy = *this;
    copy.clustering.numSpeakers = numSpeakers;
    copy.clustering.minSpeakers.reset();
    copy.clustering.maxSpeakers.reset();
    return copy;
}

} // namespace brannowick

#include "speech/diarization/offline/SegmentationProcessor.h"

#include "speech/diarization/DiarizerError.h"
#include "speech/foundation/ZeroCopyDiarizerFeatureProvider.h"

#include <array>
#include <string>

namespace brannowick {

namespace {
// Slots each powerset class activates.
constexpr std::array<std::array<bool, 3>, 7> kPowerset = {{
    {false, false, false},
    {true, false, false},
    {false, true, false},
    {false, false, true},
    {true, true, false},
    {true, false, true},
    {false, true, true},
}};

std::string shapeText(const std::vector<int64_t>& shape) {
    std::string text = "[";
    for (std::size_t i = 0; i < shape.size(); ++i) text += (i ? ", " : "") + std::to_string(shape[i]);
    return text + "]";
}
} // namespace

SegmentationResult SegmentationProcessor::process(std::span<const float> audio, const ml::Model& model,
                                                  int64_t chunkSize) const {
    const auto input = memoryOptimizer_.createAlignedArray({1, 1, chunkSize}, ml::MultiArrayDataType::Float32);
    const auto copied = std::min<std::size_t>(audio.size(), static_cast<std::size_t>(chunkSize));
    memoryOptimizer_.copyToArray(audio.first(copied), input, 0, true);
    const ZeroCopyDiarizerFeatureProvider features({{"audio", ml::FeatureValue::fromMultiArray(input)}});
    const auto output = model.prediction(features);
    const auto segments = output ? output->featureValue("segments") : std::nullopt;
    if (!segments || segments->type() != ml::FeatureType::MultiArray)
        throw DiarizerError::processingFailed("Missing segments output from segmentation model");
    return readSegmentsOutput(segments->multiArrayValue());
}

SegmentationResult SegmentationProcessor::readSegmentsOutput(const ml::MultiArray& segments) const {
    const auto& shape = segments.shape();
    if (shape.size() != 3 || shape[0] < 1 || shape[1] < 1 || shape[2] < 1 || shape[2] > kMaxClasses)
        throw DiarizerError::processingFailed("Segmentation output has shape " + shapeText(shape) +
                                              "; expected [1, frames, 7] speaker-set scores");
    const int64_t frames = shape[1];
    const int classes = static_cast<int>(shape[2]);
    // Batch row 0 only: the diarizer feeds one window per prediction.
    std::vector<float> scores(static_cast<std::size_t>(frames * classes));
    for (int64_t i = 0; i < frames * classes; ++i) scores[static_cast<std::size_t>(i)] = static_cast<float>(segments.value(i));
    return decodePowerset(scores, frames, classes);
}

SegmentationResult SegmentationProcessor::decodePowerset(std::span<const float> scores, int64_t frames, int classes) {
    SegmentationResult result;
    result.frames = frames;
    result.values.assign(static_cast<std::size_t>(frames * SegmentationResult::kSlots), 0.0f);
    for (int64_t f = 0; f < frames; ++f) {
        const float* row = scores.data() + f * classes;
        int best = 0;
        for (int c = 1; c < classes && c < kMaxClasses; ++c)
            if (row[c] > row[best]) best = c;
        for (int s = 0; s < SegmentationResult::kSlots; ++s)
            if (kPowerset[static_cast<std::size_t>(best)][static_cast<std::size_t>(s)])
                result.values[static_cast<std::size_t>(f * SegmentationResult::kSlots + s)] = 1.0f;
    }
    return result;
}

} // namespace brannowick

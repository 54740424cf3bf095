#include "speech/diarization/EmbeddingExtractor.h"

#include "speech/diarization/DiarizerError.h"
#include "speech/foundation/ZeroCopyDiarizerFeatureProvider.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace brannowick {

namespace {
// Repeats values[0, filled) until `total` values are set: position i holds
// value i mod filled.
void repeatPrefix(float* values, int64_t filled, int64_t total) {
    while (filled > 0 && filled < total) {
        const int64_t copy = std::min(total - filled, filled);
        std::memcpy(values + filled, values, static_cast<std::size_t>(copy) * sizeof(float));
        filled += copy;
    }
}
} // namespace

EmbeddingExtractor::EmbeddingExtractor(std::shared_ptr<ml::Model> wespeakerModel)
    : wespeakerModel_(std::move(wespeakerModel)) {
    logger_.info("EmbeddingExtractor ready with ANE memory optimizer");
}

std::vector<std::vector<float>> EmbeddingExtractor::getEmbeddings(std::span<const float> audio,
                                                                  const std::vector<std::vector<float>>& masks,
                                                                  float minimumActivityThreshold) const {
    std::vector<std::vector<float>> embeddings;
    if (masks.empty()) return embeddings;
    const auto frames = static_cast<int64_t>(masks.front().size());
    const auto n = static_cast<int64_t>(audio.size());
    const auto waveform = memoryOptimizer_.createAlignedArray({kBatchRows, kWindowSamples}, ml::MultiArrayDataType::Float32);
    const auto mask = memoryOptimizer_.createAlignedArray({kBatchRows, std::max<int64_t>(frames, 1)},
                                                          ml::MultiArrayDataType::Float32);
    memoryOptimizer_.copyToArray(audio.first(static_cast<std::size_t>(std::min(n, kBatchRows * kWindowSamples))),
                                 waveform, 0, false);
    if (n > 0 && n < kWindowSamples) repeatPrefix(waveform.data<float>(), n, kWindowSamples);
    // Mask frames that cover real audio, to the nearest frame (halves up).
    const int64_t valid = std::min(frames, (frames * n + kWindowSamples / 2) / kWindowSamples);

    embeddings.reserve(masks.size());
    for (const auto& m : masks) {
        const float activity = std::accumulate(m.begin(), m.end(), 0.0f);
        if (minimumActivityThreshold > activity) {
            embeddings.emplace_back(kEmbeddingSize, 0.0f);
            continue;
        }
        float* row = mask.data<float>();
        std::fill(row, row + mask.shape()[0] * mask.strides()[0], 0.0f);
        const int64_t used = std::min<int64_t>(valid, static_cast<int64_t>(m.size()));
        std::copy(m.begin(), m.begin() + used, row);
        if (used >= 1) repeatPrefix(row, used, frames);

        const ZeroCopyDiarizerFeatureProvider features({{"waveform", ml::FeatureValue::fromMultiArray(waveform)},
                                                        {"mask", ml::FeatureValue::fromMultiArray(mask)}});
        const auto output = wespeakerModel_->prediction(features, ml::PredictionOptions{});
        const auto value = output ? output->featureValue("embedding") : std::nullopt;
        if (!value || value->type() != ml::FeatureType::MultiArray) {
            embeddings.emplace_back(kEmbeddingSize, 0.0f);
            continue;
        }
        const auto array = value->multiArrayValue();
        if (array.count() < static_cast<int64_t>(kEmbeddingSize))
            throw DiarizerError::processingFailed("Embedding model returned " + std::to_string(array.count()) +
                                                  " values; 256 are needed");
        std::vector<float> embedding(kEmbeddingSize);
        for (std::size_t i = 0; i < kEmbeddingSize; ++i)
            embedding[i] = static_cast<float>(array.value(static_cast<int64_t>(i)));
        embeddings.push_back(std::move(embedding));
    }
    return embeddings;
}

} // namespace brannowick

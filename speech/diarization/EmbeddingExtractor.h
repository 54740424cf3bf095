#pragma once
// Runs the speaker-embedding model: up to ten seconds of 16 kHz audio and one
// frame mask per speaker slot in, one 256-value embedding per mask out. Audio
// shorter than the window is repeated to fill it, and so is the part of each
// mask that covers real audio. A mask whose activity is below the threshold
// costs no prediction and gives 256 zeros.
//
// The model's output is outside input: an "embedding" output with fewer than
// 256 values is refused (processingFailed); a missing one gives zeros.
// Thread-safety: thread-compatible; the model is only read.

#include "speech/foundation/ANEMemoryOptimizer.h"
#include "speech/foundation/AppLogger.h"
#include "speech/foundation/ml/Model.h"

#include <memory>
#include <span>
#include <vector>

namespace brannowick {

class EmbeddingExtractor {
public:
    static constexpr int64_t kWindowSamples = 160000;
    static constexpr int64_t kBatchRows = 3;
    static constexpr std::size_t kEmbeddingSize = 256;

    explicit EmbeddingExtractor(std::shared_ptr<ml::Model> wespeakerModel);

    // audio: mono float, 16 kHz. masks: frame weights, all of one length F.
    std::vector<std::vector<float>> getEmbeddings(std::span<const float> audio,
                                                  const std::vector<std::vector<float>>& masks,
                                                  float minimumActivityThreshold) const;

    const std::shared_ptr<ml::Model>& model() const { return wespeakerModel_; }

private:
    std::shared_ptr<ml::Model> wespeakerModel_;
    AppLogger logger_{"EmbeddingExtractor"};
    ANEMemoryOptimizer memoryOptimizer_;
};

} // namespace brannowick

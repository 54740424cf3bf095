#pragma once
// Carries the streaming Sortformer model's memories from chunk to chunk:
// splits a step's predictions into the chunk's confirmed and tentative
// frames, appends the chunk to the FIFO, moves what overflows into the
// speaker cache (learning a mean silence embedding on the way) and, when the
// cache overflows, compresses it back to its capacity: per speaker the frames
// that say most about that speaker, plus silence slots.
//
//   SortformerStateUpdater updater(config);
//   auto result = updater.streamingUpdate(state, chunkEmbeddings, predictions, 1, 7);
//
// Model outputs are outside input: predictions or embeddings shorter than a
// step reads are refused (insufficientPredsLength / insufficientChunkLength),
// and contexts longer than the chunk or zero dimensions with invalidState.
// Thread-safety: thread-compatible; one caller per state at a time.

#include "speech/diarization/sortformer/SortformerConfig.h"
#include "speech/diarization/sortformer/SortformerTypes.h"
#include "speech/foundation/AppLogger.h"

#include <span>
#include <vector>

namespace brannowick {

class SortformerStateUpdater {
public:
    explicit SortformerStateUpdater(SortformerConfig config) : config_(std::move(config)) {}

    // chunkEmbeddings: the chunk's valid encoder frames (contexts included);
    // predictions: cache frames, FIFO frames, then chunk frames. lc, rc:
    // contexts in encoder frames.
    StreamingUpdateResult streamingUpdate(SortformerStreamingState& state, std::span<const float> chunkEmbeddings,
                                          std::span<const float> predictions, int64_t lc, int64_t rc) const;

    // ln(p / (1 - p)) + sum ln(1 - p_k) + ln 2 per frame and speaker, the
    // probabilities held predScoreThreshold away from 0 and 1.
    std::vector<float> logPredScores(std::span<const float> predictions, int64_t frames) const;
    // (frame indices, disabled flags) of the spkcacheLen entries to keep.
    std::pair<std::vector<int64_t>, std::vector<bool>> topkIndices(const std::vector<float>& scores, int64_t frames) const;

    static void vectorLog(std::span<const float> input, std::span<float> output);
    static std::vector<float> sigmoid(std::span<const float> values);

    const SortformerConfig& config() const { return config_; }

private:
    void updateSilenceProfile(SortformerStreamingState& state, std::span<const float> embeddings,
                              std::span<const float> predictions, int64_t frames) const;
    void compressSpkcache(SortformerStreamingState& state) const;
    void disableLowScores(std::span<const float> predictions, std::vector<float>& scores, int64_t frames,
                          int64_t minPositive) const;
    void boostTopkScores(std::vector<float>& scores, int64_t frames, int64_t k, float amount) const;

    SortformerConfig config_;
    AppLogger logger_{"SortformerStateUpdater"};
};

} // namespace brannowick

#pragma once
// The two memories the Nemotron3 model sees beside the current chunk: a FIFO
// of the most recent chunk-embedding rows and a speaker cache of rows chosen
// to represent each speaker. After every inference the updater appends the
// chunk's core frames to the FIFO, moves what overflows into the cache, and
// when the cache overflows compresses it back to its capacity by scoring
// every row per speaker and keeping the best (with a learned silence
// embedding in reserved rows). It also cuts the chunk's 10 ms output out of
// the model's high-resolution predictions.
//
//   Nemotron3StreamingState state(config);
//   Nemotron3StateUpdater updater(config, silenceEmbedding);
//   auto chunk = updater.update(state, embeddings, encLength, preds, highRes, lc, rc);
//
// Model outputs are outside input: arrays shorter than the rows the update
// reads are refused with Nemotron3Error::invalidState, leaving the state as it was.
// Thread-safety: value types; one caller updates a state at a time.

#include "speech/diarization/nemotron3/Nemotron3Config.h"

#include <functional>
#include <span>
#include <vector>

namespace brannowick {

struct Nemotron3StreamingState {
    explicit Nemotron3StreamingState(const Nemotron3Config& config);

    std::vector<float> spkcache;       // spkcacheLen x preEncoderDims
    int64_t spkcacheLength = 0;
    std::vector<float> spkcachePreds;  // spkcacheLen x numSpeakers
    bool spkcacheCompressed = false;
    std::vector<float> fifo;           // fifoLen x preEncoderDims
    int64_t fifoLength = 0;
    std::vector<float> fifoPreds;      // fifoLen x numSpeakers
};

struct Nemotron3ChunkResult {
    std::vector<float> probabilities;  // frame-major, numSpeakers per 10 ms frame
    int64_t frameCount = 0;
    int64_t numSpeakers = 0;
};

class Nemotron3StateUpdater {
public:
    // Throws Nemotron3Error::invalidState when the silence embedding is not preEncoderDims long.
    Nemotron3StateUpdater(const Nemotron3Config& config, std::vector<float> silenceEmbedding);

    // chunkEmbeddings: rows of preEncoderDims; predictions: rows of numSpeakers
    // over cache, FIFO and chunk rows; highResPredictions: upsampleFactor rows
    // per encoder row. lc, rc: the chunk's left and right context in encoder frames.
    Nemotron3ChunkResult update(Nemotron3StreamingState& state, std::span<const float> chunkEmbeddings,
                                int64_t chunkEncLength, std::span<const float> predictions,
                                std::span<const float> highResPredictions, int64_t lc, int64_t rc) const;

    // Per-row, per-speaker score of "this speaker alone", plus ln 2 (row-major, numSpeakers per row).
    std::vector<float> scores(std::span<const float> predictions, int64_t rows) const;

    struct Compressed {
        std::vector<float> embeddings;   // spkcacheLen rows
        std::vector<float> predictions;  // spkcacheLen rows
    };
    // Keeps spkcacheLen of the `rows` (> spkcacheLen) rows: per speaker its best frames, then silence.
    Compressed compress(std::span<const float> embeddings, std::span<const float> predictions, int64_t rows) const;

private:
    Nemotron3Config config_;
    std::vector<float> silenceEmbedding_;
};

} // namespace brannowick

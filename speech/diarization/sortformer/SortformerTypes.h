#pragma once
// The values every Sortformer component shares: the speaker cache and FIFO
// carried between streaming chunks, one chunk's predictions, and the loader
// that cuts a whole recording's log-mel features into chunks with context.
//
//   SortformerFeatureLoader loader(config, samples);
//   while (auto chunk = loader.next()) run(chunk->features, chunk->validLength, chunk->leftContext, chunk->rightContext);
//
// Lists are frame-major: preEncoderDims values per embedding frame,
// numSpeakers per prediction frame. Thread-safety: plain values.

#include "speech/diarization/sortformer/SortformerConfig.h"

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace brannowick {

struct SortformerStreamingState {
    SortformerStreamingState() = default;
    explicit SortformerStreamingState(const SortformerConfig& config);

    std::vector<float> spkcache;
    int64_t spkcacheLength = 0;
    std::optional<std::vector<float>> spkcachePreds;  // absent until the cache first overflows
    std::vector<float> fifo;
    int64_t fifoLength = 0;
    std::optional<std::vector<float>> fifoPreds;
    std::vector<float> meanSilenceEmbedding;
    int64_t silenceFrameCount = 0;

    // Releases everything; a cleaned-up state is replaced before further use.
    void cleanup();
};

struct StreamingUpdateResult {
    std::vector<float> confirmed;  // the chunk's core frames, final
    std::vector<float> tentative;  // its right-context frames, predicted again next chunk
    int64_t numSpeakers = 4;       // never 0

    int64_t confirmedFrameCount() const { return static_cast<int64_t>(confirmed.size()) / numSpeakers; }
    int64_t tentativeFrameCount() const { return static_cast<int64_t>(tentative.size()) / numSpeakers; }
};

// The fixed Sortformer mel front end: 16 kHz, 512-point DFT, hop 160,
// window 400 (symmetric Hann), 128 bands up to 8 kHz, pre-emphasis 0.97,
// floor 2^-24 added before the logarithm.
class AudioMelSpectrogram;
AudioMelSpectrogram makeSortformerMelSpectrogram();

class SortformerFeatureLoader {
public:
    struct Chunk {
        std::vector<float> features;  // frame-major, melFeatures per frame
        int64_t validLength = 0;      // mel frames
        int64_t leftContext = 0;      // mel frames used
        int64_t rightContext = 0;     // mel frames
    };

    SortformerFeatureLoader(const SortformerConfig& config, std::span<const float> samples);

    // The next chunk whose whole right context exists; none at the end.
    std::optional<Chunk> next();

    int64_t numChunks = 0;
    int64_t lc = 0, rc = 0, chunkLen = 0, melFeatures = 128;
    std::vector<float> featSeq;
    int64_t featLength = 0;
    int64_t featSeqLength = 0;
    int64_t startFeat = 0;
    int64_t endFeat = 0;
};

} // namespace brannowick

#pragma once
// The chunked transcription of recordings longer than one model pass (and of
// every disk-backed file): the recording is cut into overlapping chunks of at
// most 239360 samples, the chunks are decoded concurrently on a pool of
// recognizers sharing one loaded model set, their tokens are merged at the
// seams, case-variant repeats are removed and speech the merge lost at a seam
// is decoded again. Also the dual-decode pass, which compares three ways of
// cutting the recording on a short probe and decodes the rest with the best.
//
//   ChunkProcessor chunks(source, source.sampleCount());
//   ASRResult r = chunks.process(manager, std::chrono::steady_clock::now(), onProgress, std::nullopt, stop);
//
// A processor serves one transcription. It reads the recording only through
// `sampleSource` (which must outlive it), at most 240000 samples a read,
// never past `totalSamples`.
// Thread-safety: thread-compatible; `process` runs its decodes on a thread
// pool of its own and calls the progress handler on the calling thread.

#include "speech/asr/ASRResult.h"
#include "speech/asr/AsrModels.h"
#include "speech/asr/ChunkProcessing.h"
#include "speech/asr/ChunkToken.h"
#include "speech/asr/Language.h"
#include "speech/foundation/AppLogger.h"
#include "speech/foundation/AudioSampleSource.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <vector>

namespace brannowick {

class AsrManager;

class ChunkProcessor {
public:
    struct ChunkStartDecision {
        int64_t start = 0;            // sample where the chunk's body begins
        bool useWarmupPrefix = false; // audio before `start` is decoded too (and its tokens dropped)
        bool operator==(const ChunkStartDecision&) const = default;
    };
    struct TaskResult {
        int index = 0;       // the chunk's position, from 0
        std::vector<ChunkToken> tokens;
        int workerIndex = 0; // the pool entry that decoded it
    };
    // Entry 0 is the calling manager; the others share its models for one call.
    struct WorkerPool {
        std::vector<AsrManager*> workers;
        std::vector<std::unique_ptr<AsrManager>> owned;
    };
    // Fractions in [0, 1] of the recording whose decode has started; called
    // inline, so it may request a stop before the next chunk is scheduled.
    using ProgressHandler = std::function<void(double)>;

    ChunkProcessor(const AudioSampleSource& sampleSource, int64_t totalSamples, double overlapSeconds = 2.0,
                   int melContextSamples = 1280, int noMelWarmupPrefixFrames = 0);

    const AudioSampleSource& sampleSource;
    int64_t totalSamples;         // samples to transcribe, from sample 0
    AppLogger logger{"ChunkProcessor"};
    double overlapSeconds;        // wanted overlap of consecutive chunks
    int melContextSamples;        // audio read before a chunk as mel context (models that use it)
    int noMelWarmupPrefixFrames;  // warm-up frames read before a chunk (models without mel context)

    // The whole recording's result. Errors of reads, decodes, the end
    // trimming and the seam repair end the call (all decodes stopped and
    // joined first); a stop on `stop` ends it with CancellationError.
    ASRResult process(AsrManager& manager, std::chrono::steady_clock::time_point startTime, const ProgressHandler& progressHandler,
                      std::optional<Language> language, std::stop_token stop = {});

    // max(1, parallelChunkConcurrency) workers; none when extra workers are
    // wanted but the manager has no models.
    static std::optional<WorkerPool> makeWorkerPool(AsrManager& manager, int64_t count);
    // Distance between nominal chunk starts: the chunk less an overlap of
    // min(chunk / 2, overlapSeconds x 16000), both in whole frames. Throws
    // ASRError::processingFailed for an overlap that is not a finite number
    // of samples.
    int64_t strideSamples(int64_t chunkSamples) const;
    // Frames never go backwards: a token earlier than the one before it gets that frame.
    static std::vector<ChunkToken> enforceMonotonicFrames(std::vector<ChunkToken> tokens);
    // The four token columns zipped, as many as the shortest.
    static std::vector<ChunkToken> zipTokenColumns(std::span<const int> ids, std::span<const int> timestamps,
                                                   std::span<const float> confidences, std::span<const int> durations);

    // One chunk on `worker` with a fresh decoder state: padded to
    // `maxSamples`, decoded with empty-decode recovery, tokens on the
    // recording's timeline (those before `bodyStartFrame` dropped).
    static TaskResult decodeChunk(int decoderLayerCount, std::vector<float> samples, int contextSamples, int64_t timelineStart,
                                  bool isLastChunk, AsrManager& worker, int maxSamples, std::optional<Language> language,
                                  std::optional<int> bodyStartFrame, int index, int workerIndex, std::stop_token stop = {});

    // --- chunk starts and the end of speech ---
    std::vector<ChunkStartDecision> gridStarts(int64_t stride) const;
    // Starts moved onto quiet frames near the nominal grid (v3 family).
    std::vector<ChunkStartDecision> quietPointStarts(int64_t chunkSamples, int64_t stride, bool wantsWarmup) const;
    // End of the last 1280-sample window, counted back from the end, whose RMS reaches 0.0005.
    int64_t speechEndSample() const;
    // Whether a 20 ms window of RMS >= 0.003 starts within 200 ms of `sample`.
    bool speechFollows(int64_t sample) const;
    // Mean square of [center - halfWidth, center + halfWidth) within the recording (float sums).
    float meanSquareEnergy(int64_t center, int64_t halfWidth) const;

    // --- merging chunk tokens at the seams ---
    // Ids whose piece begins a word (U+2581 or a space) or has no content; none for an empty vocabulary.
    static std::optional<std::set<int>> wordStartTokenIds(const Vocabulary& vocabulary);
    // Ids of pieces equal after lower-casing, mapped to one canonical id; none when there are no such pieces.
    static std::optional<std::map<int, int>> lowercasedPieceIndex(const Vocabulary& vocabulary);
    // At least one scalar that is neither punctuation nor a symbol.
    static bool pieceHasContent(std::string_view text);
    std::vector<ChunkToken> mergeChunkTokens(const std::vector<ChunkToken>& left, const std::vector<ChunkToken>& right,
                                             const std::optional<std::set<int>>& wordStarts,
                                             const std::optional<std::map<int, int>>& lowerIndex) const;
    // Drops one of two neighbouring words that differ only in letter case and start within the overlap.
    std::vector<ChunkToken> assembleWords(const std::vector<ChunkToken>& tokens, const Vocabulary& vocabulary) const;

    // --- seam-gap repair ---
    std::vector<ChunkToken> repairSeamGaps(std::vector<ChunkToken> tokens, AsrManager& worker, int decoderLayerCount,
                                           double minGapSeconds, const std::optional<std::set<int>>& wordStarts,
                                           const Vocabulary& vocabulary, float threshold, int maxSamples,
                                           std::optional<Language> language, std::stop_token stop = {}) const;
    // 0.3 x the 75th percentile of the audible frames' RMS, clamped to [0.0005, 0.008].
    float seamGapRmsThreshold() const;
    // Seconds of 1280-sample frames in [start, end) whose RMS exceeds `threshold`.
    double speechSeconds(int64_t startSample, int64_t endSample, float threshold) const;

    // --- dual-decode arbitration ---
    // One chunk window decoded independently (end backfill, warm-up prefix
    // tokens dropped); empty when the window is.
    std::vector<ChunkToken> decodeChunkWindow(int64_t start, int64_t chunkSamples, int64_t warmupPrefix, int64_t speechEnd,
                                              AsrManager& manager, int decoderLayers, int modelWindowSamples,
                                              std::optional<Language> language, std::stop_token stop = {}) const;
    ASRResult processWithDualDecodeArbitration(AsrManager& asrManager, const std::vector<AsrManager*>& workers, int decoderLayers,
                                               int modelWindowSamples, std::chrono::steady_clock::time_point startTime,
                                               const ProgressHandler& progressHandler, std::optional<Language> language,
                                               std::stop_token stop = {}) const;

private:
    std::vector<float> read(int64_t start, int64_t count) const;
    ASRResult makeResult(AsrManager& manager, const std::vector<ChunkToken>& tokens,
                         std::chrono::steady_clock::time_point startTime) const;
};

// The manager's chunked transcriber: a ChunkProcessor per request.
class PooledChunkProcessing final : public ChunkProcessing {
public:
    ASRResult process(const ChunkProcessorRequest& request, AsrManager& manager, std::chrono::steady_clock::time_point startTime,
                      std::optional<Language> language, const std::function<void(double)>& progress, std::stop_token stop) override;
};

} // namespace brannowick

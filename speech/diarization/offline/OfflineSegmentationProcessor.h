#pragma once
// The first offline stage: a fixed-length window slides over the whole
// recording, the powerset segmentation model runs on batches of up to 32
// windows, and every frame is decoded into log-probabilities of the
// classes and 0/1 activity of three local speakers.
//
//   OfflineSegmentationProcessor processor;
//   auto output = processor.process(source, *models.segmentationModel, config.segmentation,
//                                   [&](const SegmentationChunk& chunk) { return stream.yield(chunk); });
//
// The chunk handler receives every window in order as soon as it is decoded;
// once it returns true (its consumer is gone) it is not called again, but the
// whole output is still returned. Model outputs are outside input: shapes
// other than [N, F, K] or [F, K] with F, K >= 1 are refused.
// Thread-safety: thread-compatible; one process() call at a time per processor.

#include "speech/diarization/offline/OfflineDiarizerConfig.h"
#include "speech/diarization/offline/OfflineDiarizerTypes.h"
#include "speech/diarization/offline/Signposter.h"
#include "speech/foundation/ANEMemoryOptimizer.h"
#include "speech/foundation/AppLogger.h"
#include "speech/foundation/AudioSampleSource.h"
#include "speech/foundation/ml/Model.h"

#include <functional>
#include <stop_token>
#include <vector>

namespace brannowick {

class OfflineSegmentationProcessor {
public:
    using ChunkHandler = std::function<bool(const SegmentationChunk&)>;

    // The powerset classes: none, {0}, {1}, {2}, {0,1}, {0,2}, {1,2}, {0,1,2}.
    static const std::vector<std::vector<int>>& powerset();
    static constexpr int64_t maxBatchWindows = 32;
    static constexpr int64_t localSpeakers = 3;

    // Throws noSpeechDetected for an empty source, processingFailed for a
    // model output that cannot be decoded, CancellationError, or the
    // source's and the model's errors.
    SegmentationOutput process(const AudioSampleSource& audio, const ml::Model& model,
                               const OfflineDiarizerConfig::Segmentation& config, const ChunkHandler& chunkHandler = {},
                               std::stop_token stop = {});

    void warmUp(const ml::Model& model, int64_t chunkSize);
    static void writeProfilingLog(const std::string& message);

private:
    AppLogger logger_{"OfflineSegmentation"};
    std::shared_ptr<Signposter> signposter_ = Signposter::diarization();
    ANEMemoryOptimizer memoryOptimizer_;
};

} // namespace brannowick

#pragma once
// The FBANK and speaker-embedding models of the offline pipeline, and the
// streaming extraction that turns each segmentation window into one 256-value
// embedding (and its PLDA projection) per sufficiently active local speaker.
//
//   OfflineEmbeddingExtractor extractor(fbank, embedding, plda, config);
//   auto timed = extractor.extractEmbeddings(source, stream);  // consumes the stream
//   auto voice = extractor.embedSpan(source, 12.0, 15.5);
//
// Model inputs are 64-byte aligned Float32 arrays handed over without a
// copy. Model outputs are outside input: a missing output or an embedding of
// another length than 256 is refused with processingFailed.
// Thread-safety: thread-compatible value; one run at a time per extractor
// (the buffer pool itself is thread-safe).

#include "speech/diarization/offline/OfflineDiarizerConfig.h"
#include "speech/diarization/offline/OfflineDiarizerTypes.h"
#include "speech/diarization/offline/PLDATransform.h"
#include "speech/diarization/offline/SegmentationChunkStream.h"
#include "speech/foundation/ANEMemoryOptimizer.h"
#include "speech/foundation/AppLogger.h"
#include "speech/foundation/AudioSampleSource.h"
#include "speech/foundation/ml/Model.h"

#include <memory>
#include <stop_token>
#include <string>
#include <vector>

namespace brannowick {

class OfflineEmbeddingExtractor {
public:
    // Throws OfflineDiarizationError(processingFailed) with the logged text
    // when a model lacks one of its features ("audio", "fbank_features",
    // "weights", "embedding").
    OfflineEmbeddingExtractor(std::shared_ptr<const ml::Model> fbankModel, std::shared_ptr<const ml::Model> embeddingModel,
                              PLDATransform pldaTransform, OfflineDiarizerConfig config);

    // The streaming extraction: one TimedEmbedding per (window, local speaker)
    // with enough activity, in window order then speaker order.
    std::vector<TimedEmbedding> extractEmbeddings(const AudioSampleSource& audio, SegmentationChunkStream& stream,
                                                  std::stop_token stop = {}) const;
    // The same over a finished segmentation.
    std::vector<TimedEmbedding> extractEmbeddingsFromSegmentation(const AudioSampleSource& audio,
                                                                  const SegmentationOutput& segmentation,
                                                                  std::stop_token stop = {}) const;
    // The embedding of [start, end) seconds (at most one window long).
    std::vector<float> embedSpan(const AudioSampleSource& audio, double start, double end) const;

    std::vector<ml::MultiArray> runFbankModel(const std::vector<ml::MultiArray>& inputs) const;
    ml::MultiArray runFbank(const ml::MultiArray& input) const;
    std::vector<float> runEmbeddingModel(const ml::MultiArray& features, const ml::MultiArray& weights) const;
    ml::MultiArray makeAudioArray(const float* samples, int64_t count) const;
    ml::MultiArray makeWeightsArray(const std::vector<float>& weights) const;
    void prewarm() const;

    static float maskCosineSimilarity(const std::vector<float>& a, const std::vector<float>& b);
    // "[Profiling] " + message + "\n" on standard error.
    static void writeProfilingLog(const std::string& message);

    const std::vector<int64_t>& fbankInputShape() const { return fbankInputShape_; }
    const std::vector<int64_t>& weightInputShape() const { return weightInputShape_; }
    int64_t audioSampleCount() const { return audioSampleCount_; }
    int64_t weightFrameCount() const { return weightFrameCount_; }
    int64_t modelBatchLimit() const { return modelBatchLimit_; }
    const PLDATransform& pldaTransform() const { return plda_; }
    const OfflineDiarizerConfig& config() const { return config_; }

private:
    std::shared_ptr<const ml::Model> fbankModel_;
    std::shared_ptr<const ml::Model> embeddingModel_;
    PLDATransform plda_;
    OfflineDiarizerConfig config_;
    AppLogger logger_{"com.brannowick.diarization", "OfflineEmbedding"};
    std::shared_ptr<ANEMemoryOptimizer> memoryOptimizer_;
    std::vector<int64_t> fbankInputShape_;
    std::vector<int64_t> weightInputShape_;
    int64_t audioSampleCount_ = 1;
    int64_t weightFrameCount_ = 1;
    int64_t modelBatchLimit_ = 1;
};

// Linear resampling of a per-frame mask with half-frame centres.
struct MaskResamplingPlan {
    std::vector<int64_t> lowerIndices;
    std::vector<int64_t> upperIndices;
    std::vector<float> lowerWeights;
    std::vector<float> upperWeights;
    int64_t maxIndex = 0;
    int64_t targetCount = 0;

    // sourceCount, targetCount >= 1.
    MaskResamplingPlan(int64_t sourceCount, int64_t targetCount);
    // Empty for empty input; values shorter than maxIndex + 1 read 0 past their end.
    std::vector<float> apply(const std::vector<float>& values) const;
};

} // namespace brannowick

#pragma once
// Who spoke when in a whole recording with the offline Sortformer model (at
// most four speakers, no clustering): the log-mel features are cut into
// overlapping windows of 384 output frames (30.72 s), each window runs once,
// its speaker slots are lined up with the merged ones by the best
// permutation over the overlap, overlapping frames are averaged, and a
// DiarizerTimeline turns the merged probabilities into segments.
//
//   OfflineSortformerDiarizer diarizer;
//   diarizer.initializeFromHub(ml::ComputeUnits::all);
//   auto timeline = diarizer.processFile("meeting.wav");
//
// Model outputs are outside input: fewer than H x 4 predictions for a window
// are refused (insufficientPredsLength), never read past.
// Thread-safety: thread-safe; a run holds the lock for its whole length
// (the model's input arrays are shared by all windows and calls).

#include "speech/diarization/DiarizerTimeline.h"
#include "speech/diarization/sortformer/SortformerConfig.h"
#include "speech/foundation/ANEMemoryOptimizer.h"
#include "speech/foundation/AppLogger.h"
#include "speech/foundation/AudioMelSpectrogram.h"
#include "speech/foundation/DownloadProgress.h"
#include "speech/foundation/ml/Model.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

namespace brannowick {

struct OfflineSortformerConfig {
    ModelNames::Sortformer::ModelPrecision precision = ModelNames::Sortformer::ModelPrecision::fp16;
    int windowOutputFrames = 384;  // fixed
    int subsamplingFactor = 8;     // fixed
    int numSpeakers = 4;           // fixed
    int melFeatures = 128;         // fixed
    int sampleRate = 16000;        // fixed
    int melWindow = 400;           // fixed
    int melStride = 160;           // fixed
    int overlapOutputFrames = 100;

    static OfflineSortformerConfig make(ModelNames::Sortformer::ModelPrecision precision, int overlapOutputFrames) {
        OfflineSortformerConfig c;
        c.precision = precision;
        c.overlapOutputFrames = overlapOutputFrames;
        return c;
    }
    float frameDurationSeconds() const {
        return static_cast<float>(subsamplingFactor * melStride) / static_cast<float>(sampleRate);
    }
    int windowMelFrames() const { return windowOutputFrames * subsamplingFactor; }
};

class OfflineSortformerModels {
public:
    // Throws DiarizerError(memoryAllocationFailed) when the input arrays cannot be allocated.
    OfflineSortformerModels(std::shared_ptr<const ml::Model> mainModel, double compilationDuration,
                            OfflineSortformerConfig config);
    static OfflineSortformerModels load(const std::filesystem::path& location, const OfflineSortformerConfig& config,
                                        ml::ComputeUnits computeUnits);
    static OfflineSortformerModels loadFromHub(const OfflineSortformerConfig& config,
                                               const std::optional<std::filesystem::path>& cacheDirectory,
                                               ml::ComputeUnits computeUnits, const ProgressHandler& progress = {},
                                               std::stop_token stop = {});
    // One window of frame-major mel features (128 per frame) -> the flat "speaker_preds".
    std::vector<float> runMainModel(std::span<const float> features, int64_t validMelFrames) const;

    double compilationDuration() const { return compilationDuration_; }
    const OfflineSortformerConfig& config() const { return config_; }

private:
    std::shared_ptr<const ml::Model> mainModel_;
    double compilationDuration_;
    OfflineSortformerConfig config_;
    std::shared_ptr<ANEMemoryOptimizer> memoryOptimizer_;
    ml::MultiArray melArray_, melLengthArray_;
};

class OfflineSortformerDiarizer {
public:
    explicit OfflineSortformerDiarizer(OfflineSortformerConfig config = {},
                                       std::optional<DiarizerTimelineConfig> timelineConfig = std::nullopt);

    bool isAvailable() const;
    void initialize(const std::filesystem::path& location, ml::ComputeUnits computeUnits);
    void initializeFromHub(ml::ComputeUnits computeUnits, const ProgressHandler& progress = {}, std::stop_token stop = {});
    void initializeWithModels(OfflineSortformerModels models);

    // samples at sourceSampleRate (none: 16 kHz). Throws notInitialized without models.
    std::shared_ptr<DiarizerTimeline> process(std::span<const float> samples,
                                              std::optional<double> sourceSampleRate = std::nullopt);
    std::shared_ptr<DiarizerTimeline> processFile(const std::filesystem::path& file);

    // The mapping m with m[p[a]] = a for the best permutation p of the S x S
    // correlation between k merged and k new frames (identity first, the
    // earliest best wins ties).
    static std::vector<int> alignSpeakers(std::span<const float> merged, std::span<const float> fresh, int64_t k, int S);

    const OfflineSortformerConfig& config() const { return config_; }
    const DiarizerTimelineConfig& timelineConfig() const { return timelineConfig_; }

private:
    AppLogger logger_{"OfflineSortformerDiarizer"};
    OfflineSortformerConfig config_;
    DiarizerTimelineConfig timelineConfig_;
    mutable std::mutex lock_;
    AudioMelSpectrogram melSpectrogram_;             // guarded by lock_
    std::optional<OfflineSortformerModels> models_;  // guarded by lock_
};

} // namespace brannowick

#pragma once
// Offline diarization of a whole recording: segmentation and embedding
// extraction run side by side (prepare), then clustering, reconstruction and
// the result's timings (cluster). process() does both.
//
//   OfflineDiarizerManager manager(OfflineDiarizerConfig::defaultConfig().withSpeakerCount(2));
//   manager.prepareModels();
//   DiarizationResult result = manager.process(std::filesystem::path("meeting.wav"));
//
// Thread-safety: thread-safe. The models sit behind a mutex; every run takes
// a snapshot of them when it starts, so runs may overlap each other and a
// prepareModels() or initialize() (which replace the models for later runs).

#include "speech/diarization/DiarizerTypes.h"
#include "speech/diarization/offline/OfflineDiarizerConfig.h"
#include "speech/diarization/offline/OfflineDiarizerModels.h"
#include "speech/diarization/offline/OfflineDiarizerTypes.h"
#include "speech/foundation/AppLogger.h"
#include "speech/foundation/AudioSampleSource.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

namespace brannowick {

class OfflineDiarizerManager {
public:
    // (segmentation windows finished, expected windows); called from a worker thread.
    using ProgressCallback = std::function<void(int64_t, int64_t)>;

    explicit OfflineDiarizerManager(OfflineDiarizerConfig config = OfflineDiarizerConfig::defaultConfig());

    const OfflineDiarizerConfig& config() const { return config_; }
    std::shared_ptr<const OfflineDiarizerModels> models() const;

    void initialize(OfflineDiarizerModels models);
    // Loads (or with force, purges and reloads) the models, then warms them
    // up. A first failure that the hub's rebuild rule allows is followed by a
    // purge and one more load; otherwise its error is thrown.
    void prepareModels(const std::optional<std::filesystem::path>& directory = std::nullopt,
                       std::optional<ml::ComputeUnits> computeUnits = std::nullopt, bool forceRedownload = false,
                       std::stop_token stop = {});

    // samples: mono Float32 at the configuration's sample rate.
    DiarizationResult process(std::vector<float> audio, const ProgressCallback& progress = {}, std::stop_token stop = {});
    DiarizationResult process(std::shared_ptr<const AudioSampleSource> audioSource, double audioLoadingSeconds,
                              const ProgressCallback& progress = {}, std::stop_token stop = {});
    // Any audio file; converted into a temporary file that is removed again
    // whether the run succeeds or fails.
    DiarizationResult process(const std::filesystem::path& audioFile, const ProgressCallback& progress = {},
                              std::stop_token stop = {});

    PreparedDiarization prepare(std::vector<float> audio, const ProgressCallback& progress = {}, std::stop_token stop = {});
    PreparedDiarization prepare(std::shared_ptr<const AudioSampleSource> audioSource, double audioLoadingSeconds,
                                const ProgressCallback& progress = {}, std::stop_token stop = {});
    // Leaves `prepared` unchanged; may run again on it.
    DiarizationResult cluster(const PreparedDiarization& prepared) const;

    // The clustering stage's pure steps.
    static std::vector<std::size_t> finiteEmbeddingIndices(const std::vector<TimedEmbedding>& timed);
    using Centroids = std::pair<std::vector<std::vector<double>>, std::map<int64_t, std::size_t>>;
    static Centroids centroidsFromLabels(const std::vector<std::vector<double>>& vectors, const std::vector<int64_t>& labels);
    static Centroids centroidsFromVBx(const std::vector<std::vector<double>>& vectors, const VBxOutput& output,
                                      const std::vector<int64_t>& labels);
    static std::vector<std::vector<double>> meanCentroid(const std::vector<std::vector<double>>& vectors);
    static std::vector<std::vector<double>> cosineSimilarityMatrix(const std::vector<std::vector<double>>& vectors,
                                                                   const std::vector<std::vector<double>>& centroids);
    static std::vector<int64_t> nearestCentroidAssignments(const std::vector<std::vector<double>>& vectors,
                                                           const std::vector<std::vector<double>>& centroids);
    static std::vector<std::vector<int64_t>> chunkSpeakerClusterMatrix(const SegmentationOutput& segmentation,
                                                                       const std::vector<TimedEmbedding>& timed,
                                                                       const std::vector<int64_t>& assignments,
                                                                       std::size_t centroidCount);
    // Expected segmentation windows: max(1, ceil(samples / step)).
    static int64_t expectedChunkCount(int64_t sampleCount, int64_t stepSamples);

private:
    void prewarmModels(const OfflineDiarizerModels& models) const;
    void purgeDiarizerCache(const std::filesystem::path& directory) const;

    AppLogger logger_{"OfflineDiarizer"};
    const OfflineDiarizerConfig config_;
    mutable std::mutex mutex_;
    std::shared_ptr<const OfflineDiarizerModels> models_;  // guarded by mutex_
};

} // namespace brannowick

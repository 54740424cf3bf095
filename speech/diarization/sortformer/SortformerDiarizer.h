#pragma once
// Who speaks when in a live stream with the Sortformer model: audio in pieces
// at any rate becomes 16 kHz log-mel frames as soon as each frame's window is
// complete; frames are cut into chunks with context; each chunk runs through
// the model with the speaker cache and FIFO; the per-frame probabilities of
// four speaker slots go to a DiarizerTimeline. Whole recordings go through
// processComplete; named speakers can be enrolled beforehand.
//
//   SortformerDiarizer diarizer(SortformerConfig::defaultConfig(), DiarizerTimelineConfig::sortformerDefault());
//   diarizer.initializeWithModels(SortformerModels::loadFromHub(SortformerConfig::defaultConfig()));
//   diarizer.enrollSpeaker(sample, 16000.0, "Ada", false);
//   diarizer.addAudio(block, 48000.0);
//   if (auto update = diarizer.process()) show(*update);
//
// Thread-safety: thread-safe. One non-recursive lock serialises every
// operation (model steps included); the timeline's lock is taken inside it.
// The progress callback runs under the lock and must not call back.

#include "speech/diarization/Diarizer.h"
#include "speech/diarization/sortformer/SortformerModels.h"
#include "speech/diarization/sortformer/SortformerStateUpdater.h"
#include "speech/diarization/sortformer/SortformerTypes.h"
#include "speech/foundation/AppLogger.h"
#include "speech/foundation/AudioMelSpectrogram.h"

#include <mutex>
#include <optional>
#include <stop_token>

namespace brannowick {

class SortformerDiarizer final : public Diarizer {
public:
    SortformerDiarizer(const SortformerConfig& config, const DiarizerTimelineConfig& timelineConfig);

    // Loads a model file; errors leave the diarizer as it was.
    void initialize(const std::filesystem::path& modelPath, std::optional<ml::ComputeUnits> computeUnits = std::nullopt);
    void initializeWithModels(SortformerModels models);

    bool isAvailable() const override;
    int64_t numFramesProcessed() const override;
    std::optional<int64_t> targetSampleRate() const override { return config_.sampleRate; }
    std::optional<double> modelFrameHz() const override;
    std::optional<int64_t> numSpeakers() const override { return config_.numSpeakers; }
    std::shared_ptr<DiarizerTimeline> timeline() const override;

    void addAudio(std::span<const float> samples, std::optional<double> sourceSampleRate) override;
    std::optional<DiarizerTimelineUpdate> process() override;
    std::optional<DiarizerTimelineUpdate> process(std::span<const float> samples,
                                                  std::optional<double> sourceSampleRate) override;
    std::shared_ptr<DiarizerTimeline> processComplete(std::span<const float> samples, std::optional<double> sourceSampleRate,
                                                      std::optional<bool> keepingEnrolledSpeakers, bool finalizeOnCompletion,
                                                      const ProgressCallback& progressCallback) override;
    std::shared_ptr<DiarizerTimeline> processComplete(const std::filesystem::path& audioFileURL,
                                                      std::optional<bool> keepingEnrolledSpeakers, bool finalizeOnCompletion,
                                                      const ProgressCallback& progressCallback) override;
    void reset() override;
    void cleanup() override;
    std::shared_ptr<DiarizerSpeaker> enrollSpeaker(std::span<const float> withAudio, std::optional<double> sourceSampleRate,
                                                   std::optional<std::string> named,
                                                   bool overwritingAssignedSpeakerName) override;
    std::optional<DiarizerTimelineUpdate> finalizeSession() override;

    SortformerStreamingState state() const;
    const SortformerConfig& config() const { return config_; }
    // Cancels chunk runs between chunks (CancellationError).
    void setStopToken(std::stop_token stop);

private:
    std::vector<float> resampled(std::span<const float> samples, std::optional<double> sourceSampleRate) const;
    void checkModelConfig(const SortformerModels& models) const;
    void resetAudioBuffersLocked();
    void resetLocked(bool keepingSpeakers);
    void addAudioLocked(std::span<const float> samples);
    void emitReadyMelFramesLocked();
    void computeMelFramesLocked(int64_t count);
    void flushMelInputLocked();
    std::optional<std::pair<std::vector<float>, int64_t>> nextChunkFeaturesLocked();
    std::optional<DiarizerChunkResult> drainChunksLocked();
    std::optional<DiarizerTimelineUpdate> processLocked();
    std::shared_ptr<DiarizerTimeline> processCompleteLocked(std::vector<float> samples,
                                                            std::optional<bool> keepingEnrolledSpeakers,
                                                            bool finalizeOnCompletion, const ProgressCallback& progress);
    std::shared_ptr<DiarizerSpeaker> enrollLocked(std::span<const float> samples, const std::optional<std::string>& named,
                                                  bool overwritingAssignedSpeakerName);

    mutable std::mutex lock_;
    std::shared_ptr<DiarizerTimeline> timeline_;    // guarded by lock_ (the object locks itself)
    SortformerStreamingState state_;                 // guarded by lock_
    int64_t numFramesProcessed_ = 0;                 // guarded by lock_
    int64_t realSamplesReceived_ = 0;                // guarded by lock_
    bool finalized_ = false;                         // guarded by lock_
    const SortformerConfig config_;
    AppLogger logger_{"SortformerDiarizerPipeline"};
    const SortformerStateUpdater stateUpdater_;
    std::optional<SortformerModels> models_;         // guarded by lock_
    AudioMelSpectrogram melSpectrogram_;             // guarded by lock_
    std::vector<float> audioBuffer_;                 // guarded by lock_
    float lastAudioSample_ = 0;                      // guarded by lock_
    int64_t melFramesEmitted_ = 0;                   // guarded by lock_
    bool melInputExhausted_ = false;                 // guarded by lock_
    bool warnedDroppedAudio_ = false;                // guarded by lock_
    std::vector<float> featureBuffer_;               // guarded by lock_
    int64_t startFeat_ = 0;                          // guarded by lock_
    int64_t diarizerChunkIndex_ = 0;                 // guarded by lock_
    std::stop_token stop_;                           // guarded by lock_
};

} // namespace brannowick

#pragma once
// Streaming diarization with the LS-EEND model: audio is pushed in blocks of
// any size, the feature provider cuts it into model inputs, each chunk's
// frame-by-speaker probabilities go to a DiarizerTimeline as finalized
// frames, and the timeline turns them into segments. A known speaker can be
// enrolled from a short sample: the slot the model gives that voice carries
// the name.
//
//   LSEENDDiarizer diarizer(model);
//   diarizer.enrollSpeaker(sample, 16000.0, "Ada", false);
//   while (capturing) if (auto update = diarizer.process(block, 48000.0)) show(*update);
//   diarizer.finalizeSession();
//
// Thread-safety: thread-compatible (no lock of its own); the feature provider,
// the timeline and the model lock themselves.

#include "speech/diarization/Diarizer.h"
#include "speech/diarization/lseend/LSEENDFeatureProvider.h"
#include "speech/diarization/lseend/LSEENDModel.h"
#include "speech/foundation/AppLogger.h"

#include <memory>
#include <optional>

namespace brannowick {

class LSEENDDiarizer final : public Diarizer {
public:
    // 1 speaker, 0.1 s frames, thresholds 0.5, no pads, sigmoids, segments stored.
    static DiarizerTimelineConfig defaultTimelineConfig();

    explicit LSEENDDiarizer(std::optional<DiarizerTimelineConfig> timelineConfig = std::nullopt);
    // Throws what the feature provider's construction throws.
    explicit LSEENDDiarizer(std::shared_ptr<LSEENDModel> model,
                            std::optional<DiarizerTimelineConfig> timelineConfig = std::nullopt);

    // Attaches a model: new session and a new timeline (speakers dropped).
    void initialize(std::shared_ptr<LSEENDModel> model);

    bool isAvailable() const override { return model_ && session_; }
    int64_t numFramesProcessed() const override;
    std::optional<int64_t> targetSampleRate() const override;
    std::optional<double> modelFrameHz() const override;
    std::optional<int64_t> numSpeakers() const override;
    std::shared_ptr<DiarizerTimeline> timeline() const override { return timeline_; }
    void setTimeline(std::shared_ptr<DiarizerTimeline> timeline) { timeline_ = std::move(timeline); }

    void addAudio(std::span<const float> samples, std::optional<double> sourceSampleRate) override;
    std::optional<DiarizerTimelineUpdate> process() override;
    std::optional<DiarizerTimelineUpdate> process(std::span<const float> samples,
                                                  std::optional<double> sourceSampleRate) override;
    std::shared_ptr<DiarizerTimeline> processComplete(std::span<const float> samples,
                                                      std::optional<double> sourceSampleRate,
                                                      std::optional<bool> keepingEnrolledSpeakers,
                                                      bool finalizeOnCompletion,
                                                      const ProgressCallback& progressCallback) override;
    std::shared_ptr<DiarizerTimeline> processComplete(const std::filesystem::path& audioFileURL,
                                                      std::optional<bool> keepingEnrolledSpeakers,
                                                      bool finalizeOnCompletion,
                                                      const ProgressCallback& progressCallback) override;
    void reset() override;
    void cleanup() override;
    std::shared_ptr<DiarizerSpeaker> enrollSpeaker(std::span<const float> withAudio,
                                                   std::optional<double> sourceSampleRate,
                                                   std::optional<std::string> named,
                                                   bool overwritingAssignedSpeakerName) override;
    std::optional<DiarizerTimelineUpdate> finalizeSession() override;

    int64_t framesFedToModel() const { return framesFedToModel_; }

private:
    std::optional<DiarizerTimelineUpdate> drainChunks(bool trackWarmup, const ProgressCallback& progress);
    void drainAndMaybeFinalize(bool finalize, const ProgressCallback& progress);
    void startCompleteRun(std::optional<bool> keepingEnrolledSpeakers);
    void adoptModelShape(const LSEENDMetadata& metadata);

    std::shared_ptr<LSEENDModel> model_;
    std::unique_ptr<LSEENDFeatureProvider> session_;
    std::shared_ptr<DiarizerTimeline> timeline_;
    int64_t framesFedToModel_ = 0;
    DiarizerTimelineConfig timelineConfig_;
    bool finalized_ = false;
    AppLogger logger_{"LSEENDDiarizer"};
};

} // namespace brannowick

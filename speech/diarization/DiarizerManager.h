#pragma once
// Who spoke when in a recording. The audio is cut into chunks; each chunk is
// analysed in ten-second windows: the segmentation model finds which of three
// local speaker slots talks in each frame, the embedding model gives one
// voice embedding per active slot, the speaker database matches it to a known
// speaker (or creates one), and each slot's active frames become timed
// segments labelled with that speaker's id. Speaker ids stay stable across
// chunks and runs of one manager.
//
//   DiarizerManager manager;                       // DiarizerConfig defaults
//   manager.initialize(DiarizerModels::download());
//   auto result = manager.performCompleteDiarization(samples);  // 16 kHz mono
//   for (const auto& s : result.segments) show(s.speakerId, s.startTimeSeconds, s.endTimeSeconds);
//
// Thread-safety: thread-compatible. One owner uses a manager at a time; runs
// are long and synchronous, so call them off the main thread.

#include "speech/diarization/DiarizerModels.h"
#include "speech/diarization/DiarizerTypes.h"
#include "speech/diarization/EmbeddingExtractor.h"
#include "speech/diarization/SpeakerManager.h"
#include "speech/diarization/offline/SegmentationProcessor.h"
#include "speech/foundation/AppLogger.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

namespace brannowick {

class DiarizerManager {
public:
    static constexpr int64_t kWindowSamples = 160000;       // ten seconds at 16 kHz
    static constexpr double kFrameStepSeconds = 0.016875;   // 270 samples
    static constexpr double kFrameDurationSeconds = 0.0619375;

    explicit DiarizerManager(const DiarizerConfig& config = DiarizerConfig::defaultConfig());

    void initialize(const DiarizerModels& models);
    bool isAvailable() const { return models_.has_value(); }
    void cleanup();
    const DiarizerConfig& config() const { return config_; }

    // samples: mono float at sampleRate (16 kHz for the models). Every time in
    // the result is offset by atTime seconds. Throws DiarizerError
    // (notInitialized; processingFailed for a chunk overlap not shorter than
    // the chunk duration), model errors, or the stop token's cancellation
    // (checked between windows).
    DiarizationResult performCompleteDiarization(std::span<const float> samples, int64_t sampleRate = 16000,
                                                 double atTime = 0,
                                                 const std::function<void(double)>& progressHandler = {},
                                                 std::stop_token stop = {});
    // One embedding for a clip of up to ten seconds.
    std::vector<float> extractSpeakerEmbedding(std::span<const float> audio);
    bool validateEmbedding(std::span<const float> embedding) const;
    AudioValidationResult validateAudio(std::span<const float> samples) const;
    void initializeKnownSpeakers(const std::vector<Speaker>& speakers);

    // The speaker database; callers may read, reset or replace it.
    SpeakerManager speakerManager;
    std::shared_ptr<EmbeddingExtractor> embeddingExtractor;

private:
    struct WindowResult {
        std::vector<TimedSpeakerSegment> segments;
        double segmentation = 0, embedding = 0, clustering = 0;
    };
    WindowResult processChunk(std::span<const float> window, double offsetSeconds);
    std::vector<TimedSpeakerSegment> buildSegments(const SegmentationResult& segmentation,
                                                   const std::vector<std::vector<float>>& embeddings,
                                                   const std::vector<std::string>& speakerIds,
                                                   const std::vector<float>& activities, double offsetSeconds) const;

    AppLogger logger_{"Diarizer"};
    DiarizerConfig config_;
    std::optional<DiarizerModels> models_;
    SegmentationProcessor segmentationProcessor_;
    std::vector<float> windowBuffer_;
};

} // namespace brannowick

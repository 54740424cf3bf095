#pragma once
// Who speaks when with the Nemotron3 end-to-end model: an activity
// probability for each of 8 speaker slots every 10 ms. Three ways over the
// same models and state: streaming (append audio, collect the chunks that
// became complete, finish the stream), a whole-recording pass with an
// optional speech mask that skips silent chunks, and a single-chunk step.
//
//   Nemotron3Diarizer diarizer(config, std::move(models));
//   diarizer.appendAudio(block);                     // 16 kHz mono
//   for (auto& chunk : diarizer.processBufferedAudio()) show(chunk);
//   for (auto& chunk : diarizer.finishStream()) show(chunk);
//
// Thread-safety: thread-compatible; one caller serialises every operation.

#include "speech/diarization/nemotron3/Nemotron3Models.h"
#include "speech/diarization/nemotron3/Nemotron3StateUpdater.h"
#include "speech/diarization/nemotron3/Nemotron3StreamingFrontend.h"
#include "speech/foundation/AppLogger.h"

#include <optional>
#include <span>
#include <vector>

namespace brannowick {

struct Nemotron3Segment {
    int64_t speakerIndex;
    float startSeconds;
    float endSeconds;
};

class Nemotron3Diarizer {
public:
    struct PipelineProfile {
        double melSeconds = 0, chunkSliceSeconds = 0, inferenceSeconds = 0, inputPrepSeconds = 0, predictSeconds = 0,
               readbackSeconds = 0, stateUpdateSeconds = 0, outputAppendSeconds = 0, totalSeconds = 0;
        int64_t chunkCount = 0, skippedChunks = 0;
    };
    struct Probabilities {
        std::vector<float> probabilities;  // frame-major, numSpeakers per 10 ms frame
        int64_t frameCount = 0;
    };

    Nemotron3Diarizer(const Nemotron3Config& config, Nemotron3Models models);

    const Nemotron3Config& config() const { return config_; }
    int64_t streamedFrameCount() const { return streamedFrameCount_; }
    const PipelineProfile& lastProfile() const { return lastProfile_; }
    const Nemotron3StreamingState& state() const { return state_; }

    void reset();
    // Ignored after finishStream until reset: a finished stream takes no more audio.
    void appendAudio(std::span<const float> samples);
    std::vector<Nemotron3ChunkResult> processBufferedAudio();
    std::vector<Nemotron3ChunkResult> finishStream();
    // speechMask: one entry per 10 ms frame; missing entries count as non-speech.
    Probabilities processComplete(std::span<const float> samples,
                                  const std::optional<std::vector<bool>>& speechMask = std::nullopt);
    Nemotron3ChunkResult step(std::span<const float> chunkFeatures, int64_t chunkMelLength, int64_t leftOffsetMel,
                              int64_t rightOffsetMel);

    static std::vector<Nemotron3Segment> segments(std::span<const float> probabilities, int64_t frameCount,
                                                  int64_t numSpeakers, float threshold, float frameSeconds,
                                                  float minDurationSeconds);

private:
    Nemotron3ChunkResult processChunk(std::span<const float> features, int64_t length, int64_t left, int64_t right,
                                      PipelineProfile* profile);
    std::vector<Nemotron3ChunkResult> drain(bool final);

    Nemotron3Config config_;
    Nemotron3Models models_;
    Nemotron3StateUpdater updater_;
    Nemotron3StreamingState state_;
    AppLogger logger_{"Nemotron3Diarizer"};
    Nemotron3StreamingFrontend frontend_;
    bool streamFinished_ = false;
    int64_t streamedFrameCount_ = 0;
    PipelineProfile lastProfile_;
};

} // namespace brannowick

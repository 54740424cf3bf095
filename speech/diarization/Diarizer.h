#pragma once
// The streaming diarizers' common interface: audio in (any block size, any
// sample rate), frame-wise speaker activity turned into segments by a
// DiarizerTimeline, known speakers enrolled from a sample.
//
//   diarizer.addAudio(block, 48000.0);
//   if (auto update = diarizer.process()) show(update->finalizedSegments, update->tentativeSegments);
//   ...
//   diarizer.finalizeSession();
//
// Thread-safety: implementations are thread-compatible: one caller at a time.

#include "speech/diarization/DiarizerTimeline.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace brannowick {

class Diarizer {
public:
    // (processed samples, total samples, chunks done)
    using ProgressCallback = std::function<void(int64_t, int64_t, int64_t)>;

    virtual ~Diarizer() = default;

    virtual bool isAvailable() const = 0;
    virtual int64_t numFramesProcessed() const = 0;
    virtual std::optional<int64_t> targetSampleRate() const = 0;
    virtual std::optional<double> modelFrameHz() const = 0;
    virtual std::optional<int64_t> numSpeakers() const = 0;
    virtual std::shared_ptr<DiarizerTimeline> timeline() const = 0;

    // sourceSampleRate: none means the samples are at targetSampleRate.
    virtual void addAudio(std::span<const float> samples, std::optional<double> sourceSampleRate) = 0;
    virtual std::optional<DiarizerTimelineUpdate> process() = 0;
    virtual std::optional<DiarizerTimelineUpdate> process(std::span<const float> samples,
                                                          std::optional<double> sourceSampleRate) = 0;
    virtual std::shared_ptr<DiarizerTimeline> processComplete(std::span<const float> samples,
                                                              std::optional<double> sourceSampleRate,
                                                              std::optional<bool> keepingEnrolledSpeakers,
                                                              bool finalizeOnCompletion,
                                                              const ProgressCallback& progressCallback) = 0;
    virtual std::shared_ptr<DiarizerTimeline> processComplete(const std::filesystem::path& audioFileURL,
                                                              std::optional<bool> keepingEnrolledSpeakers,
                                                              bool finalizeOnCompletion,
                                                              const ProgressCallback& progressCallback) = 0;
    virtual void reset() = 0;
    virtual void cleanup() = 0;
    virtual std::shared_ptr<DiarizerSpeaker> enrollSpeaker(std::span<const float> withAudio,
                                                           std::optional<double> sourceSampleRate,
                                                           std::optional<std::string> named,
                                                           bool overwritingAssignedSpeakerName) = 0;
    virtual std::optional<DiarizerTimelineUpdate> finalizeSession() = 0;
};

} // namespace brannowick

#pragma once
// Turns frame-wise speaker probabilities of a streaming diarizer into speech
// segments per speaker slot: hysteresis thresholds, pads before and after a
// run, a minimum run length and bridging of short gaps. Finalized frames give
// segments exactly once, when they can no longer change; tentative frames give
// a tentative view that every add replaces. One DiarizerSpeaker per occupied
// slot collects the slot's segments and may carry a name.
//
//   DiarizerTimeline timeline(DiarizerTimelineConfig::defaultConfig(2, 0.1f));
//   auto update = timeline.addPredictions(chunkProbabilities, {});  // frame-major, 2 values per frame
//   for (const auto& segment : update.finalizedSegments) show(segment);
//   timeline.finalize();  // end of the stream
//
// Prediction arrays are frame-major: slot s of frame f is at f * numSpeakers + s.
//
// Thread-safety: thread-safe. One non-recursive mutex guards every changeable
// field. *Locked operations and updateSegments / trimStoredPredictions expect
// the caller to hold it (see lock()) and never lock it themselves. Lock
// order: the timeline's lock first, then one speaker's at a time.

#include "speech/diarization/DiarizerSpeaker.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace brannowick {

enum class DiarizerActivityType { sigmoids, logits };

using DiarizerActivityFunction = float (*)(float);
// p itself (sigmoids) or ln(c / (1 - c)) with p clamped to [1e-6, 1 - 1e-6] (logits).
DiarizerActivityFunction evaluationFunction(DiarizerActivityType type);

struct DiarizerTimelineConfig {
    int64_t numSpeakers = 4;            // slots, and values per frame; at least 1
    float frameDurationSeconds = 0.08f;
    float onsetThreshold = 0.5f;        // a silent slot starts a run strictly above this
    float offsetThreshold = 0.5f;       // a running slot stops strictly below this
    int64_t onsetPadFrames = 0;
    int64_t offsetPadFrames = 0;
    int64_t minFramesOn = 0;            // shorter runs are discarded
    int64_t minFramesOff = 0;           // gaps up to this long are bridged
    std::optional<int64_t> maxStoredFrames;  // none: all; 0: none
    DiarizerActivityType activityType = DiarizerActivityType::sigmoids;
    bool storeSegments = true;

    // 4 slots of 80 ms frames.
    static const DiarizerTimelineConfig& sortformerDefault();
    // Both thresholds 0.5, the rest as sortformerDefault.
    static DiarizerTimelineConfig defaultConfig(int64_t numSpeakers, float frameDurationSeconds);
    // Pads and minimum durations in seconds, each taken to whole frames
    // (halves away from zero). Throws std::invalid_argument for a quotient that
    // is not finite or does not fit.
    static DiarizerTimelineConfig inSeconds(std::optional<int64_t> numSpeakers, std::optional<float> frameDurationSeconds,
                                            float onsetThreshold, float offsetThreshold, float onsetPadSeconds,
                                            float offsetPadSeconds, float minDurationOn, float minDurationOff,
                                            DiarizerActivityType activityType, std::optional<int64_t> maxStoredFrames,
                                            bool storeSegments);

    float onsetPadSeconds() const { return frameDurationSeconds * static_cast<float>(onsetPadFrames); }
    float offsetPadSeconds() const { return frameDurationSeconds * static_cast<float>(offsetPadFrames); }
    float minDurationOn() const { return frameDurationSeconds * static_cast<float>(minFramesOn); }
    float minDurationOff() const { return frameDurationSeconds * static_cast<float>(minFramesOff); }
    void setOnsetPadSeconds(float seconds);
    void setOffsetPadSeconds(float seconds);
    void setMinDurationOn(float seconds);
    void setMinDurationOff(float seconds);
};

struct DiarizerChunkResult {
    std::vector<float> finalizedPredictions;
    int64_t finalizedFrameCount = 0;
    int64_t startFrame = 0;  // the chunk's first finalized frame
    std::vector<float> tentativePredictions;
    int64_t tentativeFrameCount = 0;

    int64_t tentativeStartFrame() const { return startFrame + finalizedFrameCount; }
    // Frame counted from the chunk's start; 0 outside the stored data.
    float probability(int64_t speaker, int64_t frame, int64_t speakerCount) const;
    float tentativeProbability(int64_t speaker, int64_t frame, int64_t speakerCount) const;
};

struct DiarizerTimelineUpdate {
    std::vector<DiarizerSegment> finalizedSegments;  // finalized by this update
    std::vector<DiarizerSegment> tentativeSegments;  // the complete tentative view now
    DiarizerChunkResult chunkResult;
};

class DiarizerTimelineError : public std::runtime_error {
public:
    enum class Kind { misalignedFinalizedPredictions, misalignedTentativePredictions };
    DiarizerTimelineError(Kind kind, int64_t count, int64_t speakerCount);
    Kind kind() const noexcept { return kind_; }
    int64_t count() const noexcept { return count_; }
    int64_t speakerCount() const noexcept { return speakerCount_; }

private:
    Kind kind_;
    int64_t count_;
    int64_t speakerCount_;
};

class DiarizerTimeline {
public:
    static constexpr int64_t kUnsetFrame = std::numeric_limits<int64_t>::min();

    // Segment-building state of one slot at the end of the finalized frames.
    struct SegmentScratch {
        bool speaking = false;    // a run is open
        bool hasSegment = false;  // a closed segment is pending
        int64_t startFrame = kUnsetFrame;
        int64_t endFrame = kUnsetFrame;
        float activitySum = 0;
        int64_t activeFrameCount = 0;
        int64_t unmergedStartFrame = kUnsetFrame;
        float unmergedActivitySum = 0;
        int64_t unmergedActiveFrameCount = 0;
        bool operator==(const SegmentScratch&) const = default;
    };

    struct Snapshot {
        std::map<int64_t, DiarizerSpeaker::Snapshot> speakers;
        std::vector<float> finalizedPredictions;
        std::vector<float> tentativePredictions;
        int64_t numFinalizedFrames = 0;
        std::vector<SegmentScratch> scratches;
    };
    struct ConfiguredSnapshot {
        DiarizerTimelineConfig config;
        Snapshot takeSnapshot;
    };

    // Throws std::invalid_argument when numSpeakers is below 1.
    explicit DiarizerTimeline(const DiarizerTimelineConfig& config);
    DiarizerTimeline(const Snapshot& from, const DiarizerTimelineConfig& withConfig);
    explicit DiarizerTimeline(const ConfiguredSnapshot& from);
    // Filled by rebuild (speakers not kept); throws DiarizerTimelineError.
    static std::shared_ptr<DiarizerTimeline> fromPredictions(const std::vector<float>& finalizedPredictions,
                                                             const std::vector<float>& tentativePredictions,
                                                             const DiarizerTimelineConfig& config, bool isComplete);
    static std::shared_ptr<DiarizerTimeline> fromPredictions(const std::vector<float>& allPredictions,
                                                             const DiarizerTimelineConfig& config, bool isComplete);
    DiarizerTimeline(const DiarizerTimeline&) = delete;
    DiarizerTimeline& operator=(const DiarizerTimeline&) = delete;

    const DiarizerTimelineConfig& config() const { return config_; }
    int64_t numSpeakers() const { return config_.numSpeakers; }
    // The timeline's lock, for the *Locked operations.
    std::mutex& lock() const { return lock_; }

    std::vector<float> finalizedPredictions() const;
    std::vector<float> tentativePredictions() const;
    int64_t numFinalizedFrames() const;
    int64_t numTentativeFrames() const;
    int64_t numFrames() const;
    std::map<int64_t, std::shared_ptr<DiarizerSpeaker>> speakers() const;
    bool hasSegments() const;
    float finalizedDuration() const;
    float tentativeDuration() const;
    float duration() const;

    DiarizerTimelineUpdate addPredictions(const std::vector<float>& finalizedPredictions,
                                          const std::vector<float>& tentativePredictions);
    DiarizerTimelineUpdate addChunk(const DiarizerChunkResult& chunk);
    DiarizerTimelineUpdate addPredictionsLocked(const DiarizerChunkResult& chunk);
    void finalize();
    void finalizeLocked();
    void resetKeepingSpeakersWhere(const std::function<bool(const DiarizerSpeaker&)>& predicate);
    void reset(bool keepingSpeakers);
    void resetLocked(bool keepingSpeakers);
    DiarizerTimelineUpdate rebuild(const std::vector<float>& finalizedPredictions,
                                   const std::vector<float>& tentativePredictions, bool keepingSpeakers,
                                   bool isComplete);
    void rollback(const Snapshot& to, bool keepingSpeakers);
    Snapshot takeSnapshot() const;

    // Names the slot's speaker, creating one when the slot is free. No slot:
    // the lowest free one. None (and no change) for a slot out of range or no
    // free slot.
    std::shared_ptr<DiarizerSpeaker> upsertSpeaker(std::optional<std::string> named, std::optional<int64_t> atIndex);
    std::shared_ptr<DiarizerSpeaker> upsertSpeaker(const std::shared_ptr<DiarizerSpeaker>& speaker,
                                                   std::optional<int64_t> atIndex, bool transferCurrentSegment);
    std::shared_ptr<DiarizerSpeaker> removeSpeaker(int64_t atIndex, bool clearCurrentSegment);

    // Stored values, NaN outside the stored frames or slots.
    float probability(int64_t speaker, int64_t frame) const;
    float tentativeProbability(int64_t speaker, int64_t frame) const;

    void updateSegments(const std::vector<float>& predictions, bool isFinalized, bool emitOpenTail,
                        std::vector<DiarizerSegment>& finalizedOut, std::vector<DiarizerSegment>& tentativeOut);
    void trimStoredPredictions();
    void validatePredictions(const std::vector<float>& finalizedPredictions,
                             const std::vector<float>& tentativePredictions) const;

    // Speaker slots, for tests and diarizers that already hold the lock.
    const std::vector<SegmentScratch>& scratchesLocked() const { return scratches_; }

private:
    void clearLocked();
    std::optional<int64_t> chooseSlotLocked(std::optional<int64_t> atIndex) const;
    void emit(int64_t slot, int64_t start, int64_t end, float activitySum, int64_t activeCount, bool isFinalized,
              std::vector<DiarizerSegment>& out);

    const DiarizerTimelineConfig config_;
    mutable std::mutex lock_;
    std::map<int64_t, std::shared_ptr<DiarizerSpeaker>> speakers_;  // guarded by lock_
    std::vector<float> finalizedPredictions_;                       // guarded by lock_
    std::vector<float> tentativePredictions_;                       // guarded by lock_
    int64_t finalizedCursorFrame_ = 0;                              // guarded by lock_
    std::vector<SegmentScratch> scratches_;                         // guarded by lock_
};

} // namespace brannowick

#pragma once
// One stretch of speech of one speaker slot of a streaming diarizer, counted
// in model frames: [startFrame, endFrame). Equality and order look at the
// frames and the slot only.
//
// Thread-safety: value type.

#include "speech/diarization/Uuid.h"

#include <cstdint>
#include <optional>
#include <string>

namespace brannowick {

struct DiarizerSegment {
    DiarizerSegment(int64_t speakerIndex, int64_t startFrame, int64_t endFrame, bool finalized,
                    float frameDurationSeconds, float activity)
        : speakerIndex(speakerIndex), startFrame(startFrame), endFrame(endFrame), isFinalized(finalized),
          frameDurationSeconds(frameDurationSeconds), activity(activity) {}

    // Frames = seconds / frame duration, halves away from zero. None when a
    // quotient is not finite or does not fit 64 bits.
    static std::optional<DiarizerSegment> fromSeconds(int64_t speakerIndex, double startTime, double endTime,
                                                      bool finalized, float frameDurationSeconds, float activity);

    Uuid id = Uuid::random();
    int64_t speakerIndex;
    int64_t startFrame;
    int64_t endFrame;  // exclusive
    bool isFinalized;
    float frameDurationSeconds;
    float activity;  // mean activity of the active frames (probability or log-odds)

    float startTime() const { return frameDurationSeconds * static_cast<float>(startFrame); }
    float endTime() const { return frameDurationSeconds * static_cast<float>(endFrame); }
    float duration() const { return frameDurationSeconds * static_cast<float>(endFrame - startFrame); }
    int64_t length() const { return endFrame - startFrame; }
    std::string speakerLabel() const { return "Speaker " + std::to_string(speakerIndex); }

    // Touching segments overlap.
    bool overlaps(const DiarizerSegment& with) const {
        return with.endFrame >= startFrame && endFrame >= with.startFrame;
    }
    // Length-weighted activity, union of the frames; id, slot and flags stay.
    void absorb(const DiarizerSegment& other);
    void extendEnd(int64_t toFrame) { endFrame = endFrame > toFrame ? endFrame : toFrame; }
    void extendStart(int64_t toFrame) { startFrame = startFrame < toFrame ? startFrame : toFrame; }

    bool operator==(const DiarizerSegment& o) const {
        return startFrame == o.startFrame && endFrame == o.endFrame && speakerIndex == o.speakerIndex;
    }
    bool operator<(const DiarizerSegment& o) const {
        if (startFrame != o.startFrame) return startFrame < o.startFrame;
        if (endFrame != o.endFrame) return endFrame < o.endFrame;
        return speakerIndex < o.speakerIndex;
    }
    bool operator>(const DiarizerSegment& o) const { return o < *this; }
    bool operator<=(const DiarizerSegment& o) const { return !(o < *this); }
    bool operator>=(const DiarizerSegment& o) const { return !(*this < o); }
};

} // namespace brannowick

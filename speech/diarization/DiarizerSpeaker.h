#pragma once
// The speaker of one timeline slot: an optional name, the slot index and the
// slot's finalized and tentative segments, guarded by the speaker's own lock.
// A timeline takes its own lock before a speaker's, never the reverse; no
// operation here calls back into a timeline.
//
// Thread-safety: thread-safe (one mutex per speaker guards every field).

#include "speech/diarization/DiarizerSegment.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace brannowick {

class DiarizerSpeaker {
public:
    struct Snapshot {
        std::optional<std::string> name;
        int64_t index = 0;
        std::vector<DiarizerSegment> finalizedSegments;
        std::vector<DiarizerSegment> tentativeSegments;
    };

    DiarizerSpeaker(Uuid id, int64_t index, std::optional<std::string> name = std::nullopt)
        : id_(id), name_(std::move(name)), index_(index) {}
    explicit DiarizerSpeaker(const Snapshot& from);
    virtual ~DiarizerSpeaker() = default;
    DiarizerSpeaker(const DiarizerSpeaker&) = delete;
    DiarizerSpeaker& operator=(const DiarizerSpeaker&) = delete;

    const Uuid& id() const { return id_; }

    virtual std::optional<std::string> name() const;
    virtual void setName(std::optional<std::string> name);
    virtual int64_t index() const;
    virtual void setIndex(int64_t index);
    virtual std::vector<DiarizerSegment> finalizedSegments() const;
    virtual void setFinalizedSegments(std::vector<DiarizerSegment> segments);
    virtual std::vector<DiarizerSegment> tentativeSegments() const;
    virtual void setTentativeSegments(std::vector<DiarizerSegment> segments);

    // The name, else "Speaker <index>".
    virtual std::string description() const;
    virtual bool hasSegments() const;
    virtual int64_t segmentCount() const;
    virtual int64_t finalizedSegmentCount() const;
    virtual int64_t tentativeSegmentCount() const;
    // The last tentative segment, else the last finalized one.
    virtual std::optional<DiarizerSegment> lastSegment() const;
    virtual float speechDuration() const;
    virtual float finalizedSpeechDuration() const;
    virtual float tentativeSpeechDuration() const;
    virtual int64_t numSpeechFrames() const;
    virtual int64_t numFinalizedSpeechFrames() const;
    virtual int64_t numTentativeSpeechFrames() const;

    virtual void rename(std::optional<std::string> to);
    virtual void reassign(int64_t toSlot);
    // Tentative segments move, unchanged (still not finalized), to the finalized list.
    virtual void finalize();
    virtual void reset();
    virtual void rollback(const Snapshot& to, bool keepingName);
    virtual Snapshot takeSnapshot() const;
    virtual void clearTentative(bool keepingCapacity);
    virtual void appendTentative(const DiarizerSegment& segment);
    virtual void appendFinalized(const DiarizerSegment& segment);
    // To the list its isFinalized names.
    virtual void append(const DiarizerSegment& segment);
    virtual std::optional<DiarizerSegment> popLastTentative();
    virtual std::optional<DiarizerSegment> popLastFinalized();
    virtual std::optional<DiarizerSegment> popLast(bool fromFinalized);
    virtual std::optional<DiarizerSegment> popLast();
    // Removes the latest segment when the predicate accepts it; a throwing
    // predicate removes nothing.
    virtual std::optional<DiarizerSegment> popLastIf(const std::function<bool(const DiarizerSegment&)>& predicate);

    std::optional<DiarizerSegment> popLatestStartingAtOrAfter(int64_t frame);

private:
    const Uuid id_;
    mutable std::mutex lock_;
    std::optional<std::string> name_;           // guarded by lock_
    int64_t index_;                             // guarded by lock_
    std::vector<DiarizerSegment> finalized_;    // guarded by lock_
    std::vector<DiarizerSegment> tentative_;    // guarded by lock_
};

} // namespace brannowick

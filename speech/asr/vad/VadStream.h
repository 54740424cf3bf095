#pragma once
// Live speech-start and speech-end detection over audio that arrives in
// pieces. The caller keeps a VadStreamState per stream and hands it back with
// each piece (VadManager::processStreamingChunk); a piece gives the next
// state, its speech probability and at most one event. Speech ends after
// `minSilenceDuration` below the negative threshold; events are moved by the
// padding (a start earlier, an end later).
//
// Thread-safety: plain value types and a pure function.

#include "speech/asr/vad/VadSegmentation.h"
#include "speech/asr/vad/VadTypes.h"

#include <cstdint>
#include <optional>

namespace brannowick {

struct VadStreamState {
    VadState modelState = VadState::initial(); // fed to the model with the next piece
    bool triggered = false;                    // inside speech
    std::optional<int64_t> tempEndSample;      // processed count at the end of the piece where silence began
    int64_t processedSamples = 0;              // samples handed in so far (real piece lengths)

    static VadStreamState initial() { return {}; }
    bool operator==(const VadStreamState&) const = default;
};

struct VadStreamEvent {
    enum class Kind { speechStart, speechEnd };

    Kind kind = Kind::speechStart;
    int64_t sampleIndex = 0;    // 16 kHz samples from the start of the stream
    std::optional<double> time; // the same in seconds, when asked for

    bool isStart() const { return kind == Kind::speechStart; }
    bool isEnd() const { return kind == Kind::speechEnd; }
    bool operator==(const VadStreamEvent&) const = default;
};

struct VadStreamResult {
    VadStreamState state;                 // pass with the next piece
    std::optional<VadStreamEvent> event;
    float probability = 0;                // the piece's speech probability
};

// One step of a stream: the piece of `pieceLength` samples scored `chunk`
// by the model. With `returnSeconds` the event's time is rounded to
// `timeResolution` decimal places (halves away from zero). Throws
// std::invalid_argument for a time resolution outside 0-15 or a
// configuration out of range.
VadStreamResult advanceVadStream(const VadStreamState& state, const VadResult& chunk, int64_t pieceLength,
                                 const VadSegmentationConfig& config, float defaultThreshold, bool returnSeconds,
                                 int timeResolution);

// Checks a time resolution before any model work: std::invalid_argument
// outside 0-15 (more places than a double carries).
void validateTimeResolution(int timeResolution);

} // namespace brannowick

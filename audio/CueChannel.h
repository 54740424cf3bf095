#pragma once
// The two playback channels of the cue engine: a stop cue never cuts a start
// cue short, and a new cue on a channel replaces the one playing there.
// Stateless and thread-safe.
#include <array>

namespace zorel {

enum class CueChannel { start, stop };

inline constexpr std::array<CueChannel, 2> kAllCueChannels{CueChannel::start, CueChannel::stop};

}  // namespace zorel

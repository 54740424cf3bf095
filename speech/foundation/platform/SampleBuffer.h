#pragma once
// A capture sample buffer: a stream description (which may be missing) and
// the PCM bytes of `sampleCount` frames laid out as the description says
// (deinterleaved data holds the channel planes one after another).
//
// Thread-safety: plain value type.

#include "speech/foundation/platform/AudioFormat.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace brannowick {

struct StreamDescription {
    double sampleRate = 0;  // Hz
    uint32_t channelCount = 0;
    CommonFormat commonFormat = CommonFormat::float32;
    bool interleaved = true;
};

struct SampleBuffer {
    std::optional<StreamDescription> formatDescription;
    int64_t sampleCount = 0;  // frames
    std::vector<std::byte> data;
};

} // namespace brannowick

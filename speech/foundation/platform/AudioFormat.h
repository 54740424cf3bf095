#pragma once
// Describes PCM audio: rate, channel count, sample type and layout. The
// speech package's stand-in for the platform's audio format object.
//
// Thread-safety: plain value type.

#include <cstdint>
#include <optional>
#include <string>

namespace brannowick {

enum class CommonFormat { float32, float64, int16, int32 };

struct AudioFormat {
    double sampleRate = 16000;  // Hz
    uint32_t channelCount = 1;
    CommonFormat commonFormat = CommonFormat::float32;
    bool interleaved = false;

    // A format, or none when the rate is not a positive finite number or the
    // channel count is 0.
    static std::optional<AudioFormat> make(double sampleRate, uint32_t channelCount,
                                           CommonFormat commonFormat = CommonFormat::float32, bool interleaved = false);

    // Bytes of one sample of one channel.
    uint32_t bytesPerSample() const;
    bool operator==(const AudioFormat&) const = default;
    // "2 ch, 44100 Hz, Float32, deinterleaved"
    std::string description() const;
};

} // namespace brannowick

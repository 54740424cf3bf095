#pragma once
// A block of PCM audio in one AudioFormat: a fixed frame capacity and a
// frame length (the valid frames). Deinterleaved formats keep one plane per
// channel; interleaved formats one plane of frames.
//
//   auto buffer = AudioPCMBuffer::make(*AudioFormat::make(48000, 2), 4800);
//   buffer->setFrameLength(4800);
//   float* left = buffer->floatChannel(0);
//
// Thread-safety: thread-compatible.

#include "speech/foundation/platform/AudioFormat.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace brannowick {

class AudioPCMBuffer {
public:
    // A zero-filled buffer, or none when the size does not fit in memory.
    static std::optional<AudioPCMBuffer> make(const AudioFormat& format, uint32_t frameCapacity);

    const AudioFormat& format() const noexcept { return format_; }
    uint32_t frameCapacity() const noexcept { return capacity_; }
    uint32_t frameLength() const noexcept { return length_; }
    // Clamped to the capacity.
    void setFrameLength(uint32_t frames) noexcept { length_ = frames < capacity_ ? frames : capacity_; }

    // Channel plane of a Float32 deinterleaved buffer; nullptr for any other
    // format or a channel past the count.
    float* floatChannel(uint32_t channel) noexcept;
    const float* floatChannel(uint32_t channel) const noexcept;

    // Raw bytes: plane p (0 for interleaved) of planeBytes() bytes.
    std::byte* plane(uint32_t index) noexcept;
    const std::byte* plane(uint32_t index) const noexcept;
    uint32_t planeCount() const noexcept { return format_.interleaved ? 1 : format_.channelCount; }
    std::size_t planeBytes() const noexcept { return planeBytes_; }

    // Sample (frame, channel) as float, whatever the format; integers are
    // scaled to [-1, 1). Caller keeps frame < frameLength().
    float sampleAsFloat(uint32_t frame, uint32_t channel) const noexcept;

private:
    AudioFormat format_;
    uint32_t capacity_ = 0;
    uint32_t length_ = 0;
    std::size_t planeBytes_ = 0;
    std::vector<std::byte> bytes_;
};

} // namespace brannowick

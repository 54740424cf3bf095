#include "speech/foundation/platform/AudioPCMBuffer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace brannowick {

std::optional<AudioFormat> AudioFormat::make(double sampleRate, uint32_t channelCount, CommonFormat commonFormat,
                                             bool interleaved) {
    if (!std::isfinite(sampleRate) || sampleRate <= 0 || channelCount == 0) return std::nullopt;
    return AudioFormat{sampleRate, channelCount, commonFormat, interleaved};
}

uint32_t AudioFormat::bytesPerSample() const {
    switch (commonFormat) {
    case CommonFormat::float32: return 4;
    case CommonFormat::float64: return 8;
    case CommonFormat::int16: return 2;
    case CommonFormat::int32: return 4;
    }
    return 4;
}

std::string AudioFormat::description() const {
    const char* type = "Float32";
    switch (commonFormat) {
    case CommonFormat::float32: type = "Float32"; break;
    case CommonFormat::float64: type = "Float64"; break;
    case CommonFormat::int16: type = "Int16"; break;
    case CommonFormat::int32: type = "Int32"; break;
    }
    char rate[64];
    std::snprintf(rate, sizeof rate, "%g", sampleRate);
    return std::to_string(channelCount) + " ch, " + rate + " Hz, " + type + (interleaved ? ", interleaved" : ", deinterleaved");
}

std::optional<AudioPCMBuffer> AudioPCMBuffer::make(const AudioFormat& format, uint32_t frameCapacity) {
    if (!AudioFormat::make(format.sampleRate, format.channelCount)) return std::nullopt;
    AudioPCMBuffer b;
    b.format_ = format;
    b.capacity_ = frameCapacity;
    const std::size_t perFrame = format.interleaved ? std::size_t(format.channelCount) * format.bytesPerSample() : format.bytesPerSample();
    if (frameCapacity != 0 && perFrame > std::numeric_limits<std::size_t>::max() / frameCapacity) return std::nullopt;
    b.planeBytes_ = perFrame * frameCapacity;
    const std::size_t planes = b.planeCount();
    if (planes != 0 && b.planeBytes_ > std::numeric_limits<std::size_t>::max() / planes) return std::nullopt;
    try {
        b.bytes_.assign(b.planeBytes_ * planes, std::byte{0});
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    } catch (const std::length_error&) {
        return std::nullopt;
    }
    return b;
}

float* AudioPCMBuffer::floatChannel(uint32_t channel) noexcept {
    if (format_.commonFormat != CommonFormat::float32 || format_.interleaved || channel >= format_.channelCount) return nullptr;
    return reinterpret_cast<float*>(plane(channel));
}

const float* AudioPCMBuffer::floatChannel(uint32_t channel) const noexcept {
    return const_cast<AudioPCMBuffer*>(this)->floatChannel(channel);
}

std::byte* AudioPCMBuffer::plane(uint32_t index) noexcept {
    if (index >= planeCount()) return nullptr;
    return bytes_.data() + planeBytes_ * index;
}

const std::byte* AudioPCMBuffer::plane(uint32_t index) const noexcept {
    return const_cast<AudioPCMBuffer*>(this)->plane(index);
}

float AudioPCMBuffer::sampleAsFloat(uint32_t frame, uint32_t channel) const noexcept {
    const uint32_t bps = format_.bytesPerSample();
    const std::byte* p = format_.interleaved
                             ? bytes_.data() + (std::size_t(frame) * format_.channelCount + channel) * bps
                             : bytes_.data() + planeBytes_ * channel + std::size_t(frame) * bps;
    switch (format_.commonFormat) {
    case CommonFormat::float32: { float v; std::memcpy(&v, p, 4); return v; }
    case CommonFormat::float64: { double v; std::memcpy(&v, p, 8); return static_cast<float>(v); }
    case CommonFormat::int16: { int16_t v; std::memcpy(&v, p, 2); return static_cast<float>(v) / 32768.0f; }
    case CommonFormat::int32: { int32_t v; std::memcpy(&v, p, 4); return static_cast<float>(static_cast<double>(v) / 2147483648.0); }
    }
    return 0;
}

} // namespace brannowick

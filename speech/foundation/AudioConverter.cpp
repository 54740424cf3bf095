#include "speech/foundation/AudioConverter.h"

#include "speech/foundation/internal/DoubleText.h"
#include "speech/foundation/platform/AudioFile.h"
#include "speech/foundation/platform/Resampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace brannowick {

using internal::doubleText;

namespace {

constexpr double kMaxFrames = 4294967295.0; // frame counts are 32-bit
// Status reported when a sample buffer holds fewer bytes than its frames need.
constexpr int32_t kSampleBufferDataTooShort = -12731;

AudioFormat monoFloat(double rate) {
    auto f = AudioFormat::make(rate, 1, CommonFormat::float32, false);
    if (!f) throw AudioConverterError::failedToCreateSourceFormat();
    return *f;
}

// Averages the channels of frames [0, frameLength): channels summed in order
// in single precision, the reciprocal of the count multiplied last.
std::vector<float> averageChannels(const AudioPCMBuffer& buffer) {
    const uint32_t n = buffer.frameLength();
    const uint32_t c = buffer.format().channelCount;
    std::vector<float> mono(n, 0.0f);
    const float reciprocal = 1.0f / static_cast<float>(c);
    if (buffer.format().commonFormat == CommonFormat::float32 && !buffer.format().interleaved) {
        for (uint32_t k = 0; k < c; ++k) {
            const float* ch = buffer.floatChannel(k);
            for (uint32_t i = 0; i < n; ++i) mono[i] += ch[i];
        }
    } else {
        for (uint32_t i = 0; i < n; ++i) {
            float sum = 0;
            for (uint32_t k = 0; k < c; ++k) sum += buffer.sampleAsFloat(i, k);
            mono[i] = sum;
        }
    }
    if (c != 1)
        for (auto& v : mono) v = reciprocal * v;
    return mono;
}

std::vector<float> resampleMono(std::span<const float> mono, double from, double to) {
    const double estimate = std::ceil(to / from * static_cast<double>(mono.size()));
    if (!(estimate >= 0 && estimate <= kMaxFrames))
        throw AudioConverterError::conversionFailed("the converted audio would exceed 4294967295 frames");
    std::vector<float> out;
    out.reserve(static_cast<std::size_t>(estimate));
    if (from == to) {
        out.assign(mono.begin(), mono.end());
        return out;
    }
    try {
        Resampler resampler(from, to);
        resampler.process(mono, out);
        resampler.flush(out);
    } catch (const ResamplerError& e) {
        throw AudioConverterError::conversionFailed(e.what());
    }
    return out;
}

} // namespace

AudioConverter::AudioConverter(std::optional<AudioFormat> targetFormat, bool debug)
    : targetFormat_(targetFormat.value_or(AudioFormat{16000, 1, CommonFormat::float32, false})), debug_(debug) {}

AudioConverter::AudioConverter(bool debug, double sampleRate) : targetFormat_(monoFloat(sampleRate)), debug_(debug) {}

bool AudioConverter::matchesTargetFormat(const AudioFormat& f) const {
    return f.sampleRate == targetFormat_.sampleRate && f.channelCount == targetFormat_.channelCount &&
           f.commonFormat == targetFormat_.commonFormat && f.interleaved == targetFormat_.interleaved;
}

std::vector<float> AudioConverter::extractFloatSamples(const AudioPCMBuffer& buffer) {
    const float* ch = buffer.floatChannel(0);
    if (!ch || buffer.frameLength() == 0) return {};
    return std::vector<float>(ch, ch + buffer.frameLength());
}

std::vector<float> AudioConverter::extractMonoSamples(const AudioPCMBuffer& buffer) const {
    if (buffer.frameLength() == 0) return {};
    const auto& f = buffer.format();
    if (f.channelCount == 1 && f.commonFormat == CommonFormat::float32 && !f.interleaved) return extractFloatSamples(buffer);
    return averageChannels(buffer);
}

std::vector<float> AudioConverter::resampleAudioFile(const std::filesystem::path& file) const {
    auto audio = AudioFile::openForReading(file);
    const AudioFormat format = audio->processingFormat();
    const double rate = format.sampleRate;
    const double target = targetFormat_.sampleRate;
    const uint32_t block = rate > 4096 ? static_cast<uint32_t>(std::min(rate, kMaxFrames)) : 4096;
    auto buffer = AudioPCMBuffer::make(format, block);
    if (!buffer) throw AudioConverterError::failedToCreateBuffer();

    std::vector<float> out;
    const double expected = std::max<int64_t>(audio->length(), 0) * (target / rate);
    // The length comes from the file's header and only sizes the reservation:
    // a header claiming more than memory holds must not fail the conversion.
    if (expected > 0 && expected < kMaxFrames) {
        try {
            out.reserve(static_cast<std::size_t>(expected) + 1);
        } catch (const std::bad_alloc&) {
        } catch (const std::length_error&) {
        }
    }
    // Blocks are resampled as they arrive, so memory holds the result and one
    // block, never the whole file at its own rate.
    std::optional<Resampler> resampler;
    try {
        if (rate != target) resampler.emplace(rate, target);
    } catch (const ResamplerError& e) {
        throw AudioConverterError::conversionFailed(e.what());
    }
    int64_t collected = 0;
    for (;;) {
        uint32_t got = 0;
        try {
            got = audio->read(*buffer, block);
        } catch (const AudioFileError&) {
            if (collected == 0) throw;
            break; // keep what was read before the damaged part
        }
        if (got == 0) break;
        auto mono = extractMonoSamples(*buffer);
        collected += static_cast<int64_t>(mono.size());
        try {
            if (resampler) resampler->process(mono, out);
            else out.insert(out.end(), mono.begin(), mono.end());
        } catch (const ResamplerError& e) {
            throw AudioConverterError::conversionFailed(e.what());
        }
    }
    if (collected == 0) return {};
    if (resampler) {
        try {
            resampler->flush(out);
        } catch (const ResamplerError& e) {
            throw AudioConverterError::conversionFailed(e.what());
        }
    }
    return out;
}

std::vector<float> AudioConverter::resample(std::span<const float> samples, double sampleRate) const {
    if (samples.empty()) return {};
    if (sampleRate == targetFormat_.sampleRate) return std::vector<float>(samples.begin(), samples.end());
    return makePCMBuffer(samples, sampleRate, targetFormat_.sampleRate);
}

std::vector<float> AudioConverter::makePCMBuffer(std::span<const float> samples, double from, double to) const {
    const AudioFormat source = monoFloat(from);
    if (samples.size() > static_cast<std::size_t>(kMaxFrames)) throw AudioConverterError::failedToCreateBuffer();
    auto buffer = AudioPCMBuffer::make(source, static_cast<uint32_t>(samples.size()));
    if (!buffer) throw AudioConverterError::failedToCreateBuffer();
    buffer->setFrameLength(static_cast<uint32_t>(samples.size()));
    if (!samples.empty()) std::memcpy(buffer->floatChannel(0), samples.data(), samples.size() * sizeof(float));
    return convertBuffer(*buffer, monoFloat(to));
}

std::vector<float> AudioConverter::resampleBuffer(const AudioPCMBuffer& buffer) const {
    if (matchesTargetFormat(buffer.format())) return extractFloatSamples(buffer);
    return convertBuffer(buffer, targetFormat_);
}

AudioPCMBuffer AudioConverter::pcmBufferFromSampleBuffer(const SampleBuffer& sampleBuffer) const {
    if (!sampleBuffer.formatDescription) throw AudioConverterError::sampleBufferFormatMissing();
    const auto& d = *sampleBuffer.formatDescription;
    auto format = AudioFormat::make(d.sampleRate, d.channelCount, d.commonFormat, d.interleaved);
    if (!format) throw AudioConverterError::failedToCreateSourceFormat();
    if (sampleBuffer.sampleCount < 0 || static_cast<double>(sampleBuffer.sampleCount) > kMaxFrames)
        throw AudioConverterError::failedToCreateBuffer();
    const auto n = static_cast<uint32_t>(sampleBuffer.sampleCount);
    auto buffer = AudioPCMBuffer::make(*format, n);
    if (!buffer) throw AudioConverterError::failedToCreateBuffer();
    buffer->setFrameLength(n);
    if (n != 0) {
        const std::size_t needed = buffer->planeBytes() * buffer->planeCount();
        if (sampleBuffer.data.size() < needed) throw AudioConverterError::sampleBufferCopyFailed(kSampleBufferDataTooShort);
        for (uint32_t p = 0; p < buffer->planeCount(); ++p)
            std::memcpy(buffer->plane(p), sampleBuffer.data.data() + p * buffer->planeBytes(), buffer->planeBytes());
    }
    return std::move(*buffer);
}

std::vector<float> AudioConverter::resampleSampleBuffer(const SampleBuffer& sampleBuffer) const {
    return convertBuffer(pcmBufferFromSampleBuffer(sampleBuffer), targetFormat_);
}

std::vector<float> AudioConverter::convertBuffer(const AudioPCMBuffer& buffer, const AudioFormat& destination) const {
    if (buffer.format().channelCount > 2) return manualResample(buffer, destination);
    if (destination.channelCount != 1 || destination.commonFormat != CommonFormat::float32 || destination.interleaved)
        throw AudioConverterError::failedToCreateConverter();
    const auto mono = extractMonoSamples(buffer);
    auto out = resampleMono(mono, buffer.format().sampleRate, destination.sampleRate);
    if (debug_) {
        const double ratio = buffer.frameLength() ? double(out.size()) / double(buffer.frameLength()) : 0.0;
        logger_.debug("Audio conversion: " + std::to_string(buffer.frameLength()) + " samples → " + std::to_string(out.size()) +
                      " samples, ratio: " + doubleText(ratio));
    }
    return out;
}

std::vector<float> AudioConverter::manualResample(const AudioPCMBuffer& buffer, const AudioFormat& destination) const {
    if (buffer.format().commonFormat != CommonFormat::float32 || buffer.format().interleaved)
        throw AudioConverterError::failedToCreateBuffer();
    const uint32_t n = buffer.frameLength();
    const uint32_t c = buffer.format().channelCount;
    const double source = buffer.format().sampleRate;
    const double target = destination.sampleRate;
    if (n == 0) return {};
    std::vector<float> mono = averageChannels(buffer);
    std::vector<float> out;
    if (source == target) {
        out = std::move(mono);
    } else {
        const double r = source / target;
        const double length = std::trunc(double(n) / r);
        if (!(length >= 0 && length <= kMaxFrames)) throw AudioConverterError::failedToCreateBuffer();
        out.assign(static_cast<std::size_t>(length), 0.0f);
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double p = r * double(i);
            const auto k = static_cast<std::size_t>(p);
            const float f = static_cast<float>(p - double(k));
            if (k + 1 < n) out[i] = (1.0f - f) * mono[k] + mono[k + 1] * f;
            else if (k + 1 == n) out[i] = mono[k];
        }
    }
    if (debug_)
        logger_.debug("Manual resampling: " + std::to_string(c) + " channels → mono, " + doubleText(source) + "Hz → " +
                      doubleText(target) + "Hz");
    return out;
}

namespace AudioWAV {

std::vector<uint8_t> data(std::span<const float> samples, bool normalize, double sampleRate) {
    constexpr double kU32 = 4294967295.0;
    if (!(sampleRate >= 0 && sampleRate <= kU32) || !(sampleRate * 2.0 <= kU32))
        throw std::invalid_argument("WAV sample rate out of range");
    if (samples.size() > (4294967295ull - 36) / 2) throw std::invalid_argument("Too many samples for a WAV file");
    float peak = 1.0f;
    if (normalize && !samples.empty()) {
        peak = 0.0f;
        for (float s : samples) peak = std::max(peak, std::fabs(s));
    }
    const auto dataSize = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + std::size_t(dataSize));
    auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i))); };
    auto u16 = [&](uint16_t v) { out.push_back(uint8_t(v)); out.push_back(uint8_t(v >> 8)); };
    tag("RIFF");
    u32(36 + dataSize);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(static_cast<uint32_t>(sampleRate));
    u32(static_cast<uint32_t>(sampleRate * 2.0));
    u16(2);
    u16(16);
    tag("data");
    u32(dataSize);
    const bool scale = normalize && peak > 0.0f;
    for (float s : samples) {
        if (scale) s /= peak;
        // Full scale is ±32767 so that -1 and 1 map symmetrically.
        const float v = s < 1.0f ? std::max(s, -1.0f) * 32767.0f : 32767.0f;
        u16(static_cast<uint16_t>(static_cast<int16_t>(v)));
    }
    return out;
}

} // namespace AudioWAV

} // namespace brannowick

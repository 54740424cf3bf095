#pragma once
// Brings audio files, PCM buffers, capture sample buffers and sample arrays to
// mono Float32 at one target rate (16 kHz unless asked otherwise). One- and
// two-channel audio is mixed to mono and resampled with libsoxr at very high
// quality; audio with more channels is averaged and linearly interpolated.
//
//   AudioConverter converter;                       // 16 kHz mono
//   std::vector<float> samples = converter.resampleAudioFile("talk.m4a");
//
// Thread-safety: thread-safe; an instance never changes after construction and
// every call works on its own objects.

#include "speech/foundation/AppLogger.h"
#include "speech/foundation/AudioConverterError.h"
#include "speech/foundation/platform/AudioPCMBuffer.h"
#include "speech/foundation/platform/SampleBuffer.h"

#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace brannowick {

class AudioConverter {
public:
    // A missing format means 16000 Hz mono Float32 deinterleaved.
    explicit AudioConverter(std::optional<AudioFormat> targetFormat = std::nullopt, bool debug = false);
    // Mono Float32 deinterleaved at `sampleRate` Hz; throws
    // AudioConverterError::failedToCreateSourceFormat for an unusable rate.
    AudioConverter(bool debug, double sampleRate);

    const AudioFormat& targetFormat() const noexcept { return targetFormat_; }

    // The whole file as mono samples at the target rate. File errors are
    // AudioFileError; a read failure after some audio keeps what was read.
    std::vector<float> resampleAudioFile(const std::filesystem::path& file) const;
    // Mono samples at `sampleRate` Hz to the target rate; unchanged when the
    // rates are equal.
    std::vector<float> resample(std::span<const float> samples, double sampleRate) const;
    // Mono samples from rate `from` to rate `to` (Hz), ignoring the target.
    std::vector<float> makePCMBuffer(std::span<const float> samples, double from, double to) const;
    std::vector<float> resampleBuffer(const AudioPCMBuffer& buffer) const;
    std::vector<float> resampleSampleBuffer(const SampleBuffer& sampleBuffer) const;
    AudioPCMBuffer pcmBufferFromSampleBuffer(const SampleBuffer& sampleBuffer) const;
    // Mono samples of `buffer` in `destination` (which must be mono Float32).
    std::vector<float> convertBuffer(const AudioPCMBuffer& buffer, const AudioFormat& destination) const;
    bool matchesTargetFormat(const AudioFormat& format) const;
    // Channel 0 of a Float32 deinterleaved buffer; empty for other formats.
    static std::vector<float> extractFloatSamples(const AudioPCMBuffer& buffer);
    // One block to mono at the block's own rate.
    std::vector<float> extractMonoSamples(const AudioPCMBuffer& buffer) const;
    // Averaging down-mix and linear interpolation (more than two channels).
    std::vector<float> manualResample(const AudioPCMBuffer& buffer, const AudioFormat& destination) const;

private:
    AppLogger logger_{"AudioConverter"};
    AudioFormat targetFormat_;
    bool debug_;
};

// Encodes synthesised speech as 16-bit mono PCM WAV bytes.
namespace AudioWAV {
// Samples in [-1, 1] (clipped); with `normalize` the peak is scaled to 1
// first. Throws std::invalid_argument when the rate or the size does not fit
// the format's 32-bit fields.
std::vector<uint8_t> data(std::span<const float> samples, bool normalize, double sampleRate);
}

} // namespace brannowick

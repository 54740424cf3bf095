#pragma once
// An audio file opened for reading, decoded block by block into Float32
// deinterleaved buffers at the file's own rate and channel count.
// `openForReading` picks the decoder: libsndfile for WAV, CAF, FLAC and
// AIFF; FFmpeg for everything else (MP3, M4A/AAC, Opus, video containers).
//
//   auto file = AudioFile::openForReading(path);
//   auto block = AudioPCMBuffer::make(file->processingFormat(), 16000);
//   while (file->read(*block, 16000) > 0) consume(*block);
//
// Thread-safety: thread-compatible; one reader per thread.

#include "speech/foundation/platform/AudioPCMBuffer.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace brannowick {

// Opening or reading failed; the text names the file and the reason.
class AudioFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AudioFile {
public:
    virtual ~AudioFile() = default;

    // Float32, deinterleaved, at the file's rate and channel count.
    virtual const AudioFormat& processingFormat() const = 0;
    // Frames in the file; an estimate for containers without an exact count.
    virtual int64_t length() const = 0;
    virtual int64_t framePosition() const = 0;
    // Reads up to min(frames, capacity) frames into `buffer` (which must be in
    // the processing format) and sets its frame length; 0 at the end.
    // Throws AudioFileError on a decoding failure.
    virtual uint32_t read(AudioPCMBuffer& buffer, uint32_t frames) = 0;

    // Throws AudioFileError naming the file when no decoder can open it.
    static std::unique_ptr<AudioFile> openForReading(const std::filesystem::path& path);
};

// The two decoders, usable directly (tests, tools).
std::unique_ptr<AudioFile> openSndfileAudioFile(const std::filesystem::path& path);  // nullptr: not its format
std::unique_ptr<AudioFile> openFFmpegAudioFile(const std::filesystem::path& path);   // throws AudioFileError

} // namespace brannowick

#include "speech/foundation/platform/AudioFile.h"

#include <sndfile.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace brannowick {

namespace {

struct SndfileCloser {
    void operator()(SNDFILE* f) const noexcept { sf_close(f); }
};
using SndfileHandle = std::unique_ptr<SNDFILE, SndfileCloser>;

class SndfileAudioFile final : public AudioFile {
public:
    SndfileAudioFile(SndfileHandle handle, const SF_INFO& info, std::filesystem::path path)
        : handle_(std::move(handle)), length_(info.frames), path_(std::move(path)) {
        format_ = *AudioFormat::make(info.samplerate, static_cast<uint32_t>(info.channels));
    }

    const AudioFormat& processingFormat() const override { return format_; }
    int64_t length() const override { return length_; }
    int64_t framePosition() const override { return position_; }

    uint32_t read(AudioPCMBuffer& buffer, uint32_t frames) override {
        if (buffer.format() != format_) throw AudioFileError("Buffer format does not match " + path_.string());
        if (frames > buffer.frameCapacity()) frames = buffer.frameCapacity();
        const uint32_t channels = format_.channelCount;
        interleaved_.resize(std::size_t(frames) * channels);
        if (failed_) throw AudioFileError("Failed reading audio file " + path_.string() + ": " + sf_strerror(handle_.get()));
        sf_count_t got = frames ? sf_readf_float(handle_.get(), interleaved_.data(), frames) : 0;
        if (got < 0 || sf_error(handle_.get()) != SF_ERR_NO_ERROR) {
            // Frames decoded before the damage are delivered; the next read reports it.
            failed_ = true;
            if (got <= 0) throw AudioFileError("Failed reading audio file " + path_.string() + ": " + sf_strerror(handle_.get()));
        }
        for (uint32_t c = 0; c < channels; ++c) {
            float* dst = buffer.floatChannel(c);
            for (sf_count_t i = 0; i < got; ++i) dst[i] = interleaved_[std::size_t(i) * channels + c];
        }
        buffer.setFrameLength(static_cast<uint32_t>(got));
        position_ += got;
        return static_cast<uint32_t>(got);
    }

private:
    SndfileHandle handle_;
    AudioFormat format_;
    int64_t length_;
    int64_t position_ = 0;
    std::filesystem::path path_;
    std::vector<float> interleaved_;
    bool failed_ = false;
};

bool isSndfileFormat(int format) {
    switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_RF64:
    case SF_FORMAT_W64:
    case SF_FORMAT_CAF:
    case SF_FORMAT_FLAC:
    case SF_FORMAT_AIFF:
        return true;
    default:
        return false;
    }
}

} // namespace

std::unique_ptr<AudioFile> openSndfileAudioFile(const std::filesystem::path& path) {
    SF_INFO info{};
    SndfileHandle handle(sf_open(path.c_str(), SFM_READ, &info));
    if (!handle || !isSndfileFormat(info.format) || info.channels <= 0 || info.samplerate <= 0) return nullptr;
    return std::make_unique<SndfileAudioFile>(std::move(handle), info, path);
}

std::unique_ptr<AudioFile> AudioFile::openForReading(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        throw AudioFileError("The audio file " + path.string() + " does not exist");
    if (std::filesystem::is_directory(path, ec))
        throw AudioFileError("The audio file " + path.string() + " is a folder");
    if (auto f = openSndfileAudioFile(path)) return f;
    return openFFmpegAudioFile(path);
}

} // namespace brannowick

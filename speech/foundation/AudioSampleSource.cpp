#include "speech/foundation/AudioSampleSource.h"

#include "speech/foundation/AudioConverter.h"
#include "speech/foundation/internal/DoubleText.h"
#include "speech/foundation/platform/AudioFile.h"
#include "speech/foundation/platform/Resampler.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <system_error>

namespace brannowick {

namespace {

void copyClipped(const float* source, int64_t available, float* destination, int64_t start, int64_t count) {
    if (count <= 0 || available <= 0) return;
    if (start < 0) start = 0;
    if (start >= available) return;
    const int64_t n = std::min(count, available - start);
    std::memcpy(destination, source + start, static_cast<std::size_t>(n) * sizeof(float));
}

std::string newUuid() {
    std::random_device rd;
    uint8_t b[16];
    for (auto& x : b) x = static_cast<uint8_t>(rd());
    b[6] = (b[6] & 0x0F) | 0x40;
    b[8] = (b[8] & 0x3F) | 0x80;
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += hex[b[i] >> 4];
        out += hex[b[i] & 0xF];
    }
    return out;
}

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);  // closing errors are ignored on this path
    }
};

void writeAll(int fd, const float* data, std::size_t count) {
    const auto* p = reinterpret_cast<const char*>(data);
    std::size_t left = count * sizeof(float);
    while (left > 0) {
        const ssize_t w = ::write(fd, p, left);
        if (w < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "Writing the temporary audio file failed");
        }
        p += w;
        left -= static_cast<std::size_t>(w);
    }
}

} // namespace

void ArrayAudioSampleSource::copySamples(float* destination, int64_t start, int64_t count) const {
    copyClipped(samples.data(), sampleCount(), destination, start, count);
}

std::shared_ptr<const MappedFile> MappedFile::map(const std::filesystem::path& path) {
    Fd f;
    f.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (f.fd < 0) throw std::system_error(errno, std::generic_category(), "Opening " + path.string() + " failed");
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) throw std::system_error(errno, std::generic_category(), "Reading " + path.string() + " failed");
    std::shared_ptr<MappedFile> m(new MappedFile());
    m->size_ = static_cast<std::size_t>(st.st_size);
    if (m->size_ > 0) {
        void* p = ::mmap(nullptr, m->size_, PROT_READ, MAP_PRIVATE, f.fd, 0);
        if (p == MAP_FAILED) throw std::system_error(errno, std::generic_category(), "Mapping " + path.string() + " failed");
        m->data_ = static_cast<const std::byte*>(p);
    }
    return m;
}

MappedFile::~MappedFile() {
    if (data_) ::munmap(const_cast<std::byte*>(data_), size_);
}

DiskBackedAudioSampleSource::DiskBackedAudioSampleSource(std::shared_ptr<const MappedFile> mappedData, std::filesystem::path fileURL)
    : mappedData_(std::move(mappedData)), fileURL_(std::move(fileURL)),
      sampleCount_(mappedData_ ? static_cast<int64_t>(mappedData_->size() / 4) : 0) {}

void DiskBackedAudioSampleSource::copySamples(float* destination, int64_t start, int64_t count) const {
    if (!mappedData_ || sampleCount_ == 0) return;
    copyClipped(reinterpret_cast<const float*>(mappedData_->data()), sampleCount_, destination, start, count);
}

bool DiskBackedAudioSampleSource::cleanup() const {
    std::error_code ec;
    return std::filesystem::remove(fileURL_, ec) && !ec;
}

const char* audioSourceName(AudioSource source) {
    switch (source) {
    case AudioSource::microphone: return "microphone";
    case AudioSource::system: return "system";
    }
    return "microphone";
}

std::filesystem::path AudioSourceFactory::temporaryDirectory() {
    std::error_code ec;
    auto dir = std::filesystem::temp_directory_path(ec);
    return ec ? std::filesystem::path("/tmp") : dir;
}

std::pair<DiskBackedAudioSampleSource, double> AudioSourceFactory::makeDiskBackedSource(const std::filesystem::path& file,
                                                                                        int targetSampleRate) const {
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    const auto tempPath = temporaryDirectory() / ("brannowick-streaming-" + newUuid() + ".raw");
    bool created = false;
    auto removeTemp = [&] {
        if (created) {
            std::error_code ec;
            std::filesystem::remove(tempPath, ec);
        }
    };
    try {
        auto input = AudioFile::openForReading(file);
        const AudioFormat in = input->processingFormat();
        const double outRate = static_cast<double>(targetSampleRate);

        Fd handle;
        // Exclusive creation, never through a symbolic link, owner-only.
        handle.fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (handle.fd < 0) throw AudioSourceError::processingFailed("Failed to create temporary audio buffer at " + tempPath.string());
        created = true;

        std::optional<Resampler> resampler;
        if (!(outRate > 0) || !std::isfinite(outRate))
            throw AudioSourceError::processingFailed("Unsupported audio format " + in.description() + "; failed to create converter");
        try {
            if (in.sampleRate != outRate) resampler.emplace(in.sampleRate, outRate);
        } catch (const ResamplerError&) {
            throw AudioSourceError::processingFailed("Unsupported audio format " + in.description() + "; failed to create converter");
        }
        logger_.debug("Streaming conversion " + internal::doubleText(in.sampleRate) + "Hz\u00D7" + std::to_string(in.channelCount) +
                      "ch \u2192 " + internal::doubleText(outRate) + "Hz\u00D71ch");

        constexpr uint32_t kInputFrames = 16384;
        const double estimate = std::ceil(outRate * kInputFrames / in.sampleRate);
        if (!(estimate >= 0 && estimate <= 4294967295.0))
            throw AudioSourceError::processingFailed("Failed to allocate output buffer (" + std::to_string(static_cast<long long>(estimate)) + " frames)");
        auto block = AudioPCMBuffer::make(in, kInputFrames);
        if (!block) throw AudioSourceError::processingFailed("Failed to allocate input buffer (16384 frames)");
        AudioConverter mixer(AudioFormat{in.sampleRate, 1, CommonFormat::float32, false});
        std::vector<float> out;
        out.reserve(std::max<std::size_t>(static_cast<std::size_t>(estimate), 1024) + 4096);

        int64_t written = 0;
        try {
            for (;;) {
                uint32_t got;
                try {
                    got = input->read(*block, kInputFrames);
                } catch (const AudioFileError& e) {
                    throw AudioSourceError::processingFailed(std::string("Failed while reading audio: ") + e.what());
                }
                out.clear();
                if (got == 0) {
                    if (resampler) resampler->flush(out);
                } else {
                    auto mono = mixer.extractMonoSamples(*block);
                    if (resampler) resampler->process(mono, out);
                    else out = std::move(mono);
                }
                writeAll(handle.fd, out.data(), out.size());
                written += static_cast<int64_t>(out.size());
                if (got == 0) break;
            }
        } catch (const ResamplerError& e) {
            throw AudioSourceError::processingFailed(std::string("Audio conversion failed: ") + e.what());
        } catch (const AudioSourceError& e) {
            logger_.error(std::string("Streaming conversion failed before file mapping: ") + e.what());
            throw;
        } catch (const std::exception& e) {
            logger_.error(std::string("Streaming conversion failed before file mapping: ") + e.what());
            throw;
        }

        if (::fsync(handle.fd) != 0) throw std::system_error(errno, std::generic_category(), "Synchronising the temporary audio file failed");
        const int fd = handle.fd;
        handle.fd = -1;
        if (::close(fd) != 0) throw std::system_error(errno, std::generic_category(), "Closing the temporary audio file failed");

        std::error_code ec;
        const auto size = std::filesystem::file_size(tempPath, ec);
        if (ec) throw std::system_error(ec, "Reading the temporary audio file's size failed");
        logger_.debug("Streaming audio temp file size=" + std::to_string(size) + " bytes");
        logger_.debug("Streaming audio total samples=" + std::to_string(written));

        DiskBackedAudioSampleSource source(MappedFile::map(tempPath), tempPath);
        if (source.sampleCount() != written)
            logger_.warning("Mapped sample count mismatch (reported=" + std::to_string(source.sampleCount()) +
                            ", tracked=" + std::to_string(written) + "); continuing");
        const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
        return {std::move(source), seconds};
    } catch (const AudioSourceError&) {
        removeTemp();
        throw;
    } catch (const std::exception& e) {
        removeTemp();
        logger_.error(std::string("Streaming audio source creation failed: ") + e.what());
        throw AudioSourceError::processingFailed(std::string("Streaming audio source creation failed: ") + e.what());
    }
}

} // namespace brannowick

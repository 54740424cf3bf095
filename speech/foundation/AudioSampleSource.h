#pragma once
// Read-only sources of a recording's mono Float32 samples: in memory, or in a
// temporary raw file mapped into memory so long recordings need not sit in
// one array. `AudioSourceFactory` converts an audio file of any format, block
// by block, into such a file.
//
//   auto [source, seconds] = AudioSourceFactory().makeDiskBackedSource("talk.m4a", 16000);
//   std::vector<float> window(16000);
//   source.copySamples(window.data(), 48000, 16000);
//   source.cleanup();
//
// Thread-safety: sources are immutable after construction and may be read
// from several threads at once; copies of a disk-backed source share its
// mapping.

#include "speech/foundation/AppLogger.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace brannowick {

class AudioSampleSource {
public:
    virtual ~AudioSampleSource() = default;
    virtual int64_t sampleCount() const = 0;
    // Copies samples start..start+count-1, clipped to the available range, to
    // `destination` (whose first element receives sample max(start, 0)).
    // Nothing is copied for count <= 0, an empty source or a start at or past
    // the end; a negative start reads from 0 without shortening the count.
    virtual void copySamples(float* destination, int64_t start, int64_t count) const = 0;
};

struct ArrayAudioSampleSource final : AudioSampleSource {
    explicit ArrayAudioSampleSource(std::vector<float> s = {}) : samples(std::move(s)) {}
    int64_t sampleCount() const override { return static_cast<int64_t>(samples.size()); }
    void copySamples(float* destination, int64_t start, int64_t count) const override;

    std::vector<float> samples;
};

// A read-only memory mapping of a whole file; unmapped with its last owner.
class MappedFile {
public:
    // Throws std::system_error when the file cannot be opened or mapped.
    static std::shared_ptr<const MappedFile> map(const std::filesystem::path& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    const std::byte* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }

private:
    MappedFile() = default;
    const std::byte* data_ = nullptr;
    std::size_t size_ = 0;
};

class DiskBackedAudioSampleSource final : public AudioSampleSource {
public:
    DiskBackedAudioSampleSource(std::shared_ptr<const MappedFile> mappedData, std::filesystem::path fileURL);

    int64_t sampleCount() const override { return sampleCount_; }
    void copySamples(float* destination, int64_t start, int64_t count) const override;
    // Removes the temporary file; false when that failed. The holder must not
    // read the source afterwards (the mapping itself stays valid).
    bool cleanup() const;

    const std::shared_ptr<const MappedFile>& mappedData() const noexcept { return mappedData_; }
    int floatStride() const noexcept { return 4; }  // bytes per sample
    const std::filesystem::path& fileURL() const noexcept { return fileURL_; }

private:
    std::shared_ptr<const MappedFile> mappedData_;
    std::filesystem::path fileURL_;
    int64_t sampleCount_;
};

class AudioSourceError : public std::runtime_error {
public:
    enum class Kind { processingFailed };
    static AudioSourceError processingFailed(const std::string& message) { return AudioSourceError(message); }
    Kind kind() const noexcept { return Kind::processingFailed; }
    const std::string& message() const noexcept { return message_; }

private:
    explicit AudioSourceError(const std::string& message) : std::runtime_error("Processing failed: " + message), message_(message) {}
    std::string message_;
};

// Which live stream a recognizer session serves.
enum class AudioSource { microphone, system };
const char* audioSourceName(AudioSource source);  // "microphone", "system"

class AudioSourceFactory {
public:
    // The whole file as mono Float32 at `targetSampleRate` Hz in a new
    // temporary file, mapped; and the seconds the whole operation took.
    // Memory stays bounded by one block whatever the file's length. The
    // temporary file is created exclusively, readable by the user alone, and
    // removed again when making the source fails. Throws AudioSourceError.
    std::pair<DiskBackedAudioSampleSource, double> makeDiskBackedSource(const std::filesystem::path& file,
                                                                        int targetSampleRate) const;

    // Where temporary files go: $TMPDIR, else the system's temporary folder.
    static std::filesystem::path temporaryDirectory();

private:
    AppLogger logger_{"AudioSourceFactory"};
};

} // namespace brannowick

#pragma once
// Shared pieces of the end-of-utterance recognizer's tests: a temporary
// folder, 16 kHz buffers, a captured log, and a recognizer loaded from a
// fake kit's folder.
#include "speech/asr/streaming/StreamingEouAsrManager.h"
#include "speech/asr/streaming/testing/FakeStreamingModels.h"
#include "speech/foundation/AppLogger.h"
#include "speech/foundation/platform/MemorySystemLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <unistd.h>

namespace brannowick::eou_test {

class TempFolder {
public:
    TempFolder() {
        static int counter = 0;
        path_ = std::filesystem::temp_directory_path() / ("eou-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// 16 kHz mono float samples as the buffer the application hands over.
inline AudioPCMBuffer bufferOf(std::span<const float> samples, double rate = 16000) {
    auto buffer = AudioPCMBuffer::make(*AudioFormat::make(rate, 1), static_cast<uint32_t>(samples.size()));
    buffer->setFrameLength(static_cast<uint32_t>(samples.size()));
    std::copy(samples.begin(), samples.end(), buffer->floatChannel(0));
    return std::move(*buffer);
}

inline AudioPCMBuffer silence(std::size_t samples) {
    const std::vector<float> zeros(samples, 0.0f);
    return bufferOf(zeros);
}

// Captures the package log for a test's life.
class CapturedLog {
public:
    CapturedLog() : previous_(AppLogger::systemLog()), log_(std::make_shared<MemorySystemLog>()) { AppLogger::setSystemLog(log_); }
    ~CapturedLog() { AppLogger::setSystemLog(previous_); }
    MemorySystemLog& operator*() const { return *log_; }
    MemorySystemLog* operator->() const { return log_.get(); }

private:
    std::shared_ptr<SystemLog> previous_;
    std::shared_ptr<MemorySystemLog> log_;
};

// Sets an environment variable for a scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) ::setenv(name_.c_str(), old_->c_str(), 1);
        else ::unsetenv(name_.c_str());
    }

private:
    std::string name_;
    std::optional<std::string> old_;
};

// A fake kit, its folder and a loaded, reset recognizer.
struct LoadedEou {
    explicit LoadedEou(StreamingChunkSize size = StreamingChunkSize::ms160, int debounceMs = 1280, bool withFused = false,
                       bool debugFeatures = false)
        : kit(streamingChunkGeometry(size).melFrames, streamingChunkGeometry(size).preCacheSize,
              streamingChunkGeometry(size).validOutputLen),
          asr(ml::ModelConfiguration{}, size, debounceMs, debugFeatures) {
        kit.writeFolder(folder.path(), withFused);
        asr.loadModels(folder.path());
        asr.reset();
    }
    // Feeds zeros so that exactly `chunks` more chunks run.
    void runChunks(int chunks) {
        const auto& g = streamingChunkGeometry(asr.chunkSize());
        const std::size_t buffered = asr.bufferedSampleCount();
        const std::size_t needed = static_cast<std::size_t>(g.chunkSamples) + static_cast<std::size_t>(chunks - 1) * g.shiftSamples;
        const std::size_t target = std::max(needed, buffered);
        asr.process(silence(target - buffered));
    }

    TempFolder folder;
    testing::FakeEouKit kit;
    StreamingEouAsrManager asr;
};

} // namespace brannowick::eou_test

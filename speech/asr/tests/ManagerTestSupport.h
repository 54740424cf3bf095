#pragma once
// Shared set-up of the recognizer facade tests: a manager over the fake kit,
// a log captured in memory, and WAV files written by the test.

#include "speech/asr/AsrManager.h"
#include "speech/asr/testing/FakeAsrKit.h"
#include "speech/foundation/platform/MemorySystemLog.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace brannowick::asr_test {

using testing::FakeAsrKit;

// Captures every log line for the test's lifetime.
class CapturedLog {
public:
    CapturedLog() : previous_(AppLogger::systemLog()) { AppLogger::setSystemLog(log); }
    ~CapturedLog() { AppLogger::setSystemLog(previous_); }
    std::shared_ptr<MemorySystemLog> log = std::make_shared<MemorySystemLog>();

private:
    std::shared_ptr<SystemLog> previous_;
};

// A manager over the fake kit of one version.
struct Rig {
    explicit Rig(AsrModelVersion version = AsrModelVersion::v3,
                 testing::FakeEncoder::Layout layout = testing::FakeEncoder::Layout::hiddenFirst, bool emptyUnlessFullMel = false,
                 ASRConfig config = ASRConfig::defaultConfig())
        : kit(FakeAsrKit::make(version, layout, emptyUnlessFullMel)), manager(std::move(config)) {
        manager.loadModels(kit.models);
        manager.setChunkProcessing(chunks);
    }
    ASRResult transcribe(const std::vector<float>& samples, std::optional<Language> language = std::nullopt) {
        return manager.transcribe(std::span<const float>(samples), state, language);
    }

    FakeAsrKit kit;
    AsrManager manager;
    std::shared_ptr<testing::FakeChunkProcessor> chunks = std::make_shared<testing::FakeChunkProcessor>();
    TdtDecoderState state{2};
};

// A temporary folder removed with the object.
class TempFolder {
public:
    TempFolder() {
        static int counter = 0;
        path = std::filesystem::temp_directory_path() / ("asr-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(path);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};

// Writes mono 32-bit float WAV samples at `rate`.
inline void writeWav(const std::filesystem::path& file, const std::vector<float>& samples, int rate = 16000) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(file.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    ASSERT_EQ(sf_writef_float(f, samples.data(), static_cast<sf_count_t>(samples.size())), static_cast<sf_count_t>(samples.size()));
    sf_close(f);
}

// Audio of `frames` encoder frames: blanks with the given tokens at their frames.
inline std::vector<float> clip(int frames, const std::vector<std::pair<int, int>>& tokensAtFrames, testing::FrameSpec fill = testing::blank()) {
    std::vector<testing::FrameSpec> specs(static_cast<std::size_t>(frames), fill);
    for (const auto& [frame, id] : tokensAtFrames) specs[static_cast<std::size_t>(frame)] = testing::token(id);
    return testing::makeAudio(specs);
}

} // namespace brannowick::asr_test

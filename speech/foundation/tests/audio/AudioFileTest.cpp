#include "speech/foundation/platform/AudioFile.h"

#include "AudioTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace brannowick;
using audiotest::TempDir;

namespace {

struct Decoder {
    const char* name;
    std::function<std::unique_ptr<AudioFile>(const std::filesystem::path&)> open;
};

const Decoder kDecoders[] = {
    {"libsndfile", [](const std::filesystem::path& p) { return openSndfileAudioFile(p); }},
    {"FFmpeg", [](const std::filesystem::path& p) { return openFFmpegAudioFile(p); }},
    {"chosen", [](const std::filesystem::path& p) { return AudioFile::openForReading(p); }},
};

} // namespace

// Every decoder reads the same WAV to the same deinterleaved samples, in
// blocks of any size, and reports the end with 0.
TEST(AudioFileConformance, DecodersAgreeOnAStereoWav) {
    TempDir dir;
    const auto wav = dir.path / "stereo.wav";
    const auto frames = audiotest::sine(5000, 2, 22050, 300);
    audiotest::writeAudio(wav, frames, 2, 22050);
    for (const auto& d : kDecoders) {
        auto file = d.open(wav);
        ASSERT_TRUE(file) << d.name;
        const auto format = file->processingFormat();
        EXPECT_EQ(format, *AudioFormat::make(22050, 2)) << d.name;
        EXPECT_EQ(file->length(), 5000) << d.name;
        auto block = AudioPCMBuffer::make(format, 1536);
        std::vector<float> left, right;
        for (uint32_t got; (got = file->read(*block, 1536)) > 0;) {
            ASSERT_EQ(got, block->frameLength());
            left.insert(left.end(), block->floatChannel(0), block->floatChannel(0) + got);
            right.insert(right.end(), block->floatChannel(1), block->floatChannel(1) + got);
        }
        ASSERT_EQ(left.size(), 5000u) << d.name;
        EXPECT_EQ(file->framePosition(), 5000) << d.name;
        for (std::size_t i = 0; i < 5000; i += 37) {
            EXPECT_FLOAT_EQ(left[i], frames[2 * i]) << d.name << " @" << i;
            EXPECT_FLOAT_EQ(right[i], frames[2 * i + 1]) << d.name << " @" << i;
        }
        auto wrong = AudioPCMBuffer::make(*AudioFormat::make(16000, 1), 16);
        EXPECT_THROW(file->read(*wrong, 16), AudioFileError) << d.name;
    }
}

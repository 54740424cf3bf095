#include "speech/foundation/AudioConverter.h"
#include "speech/foundation/platform/AudioFile.h"

#include "AudioTestSupport.h"
#include "FFmpegEncode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <numeric>

using namespace brannowick;
using audiotest::TempDir;

namespace {

int16_t sampleAt(const std::vector<uint8_t>& wav, std::size_t i) {
    return static_cast<int16_t>(wav[44 + 2 * i] | (wav[45 + 2 * i] << 8));
}
uint32_t u32At(const std::vector<uint8_t>& wav, std::size_t offset) {
    return wav[offset] | (wav[offset + 1] << 8) | (wav[offset + 2] << 16) | (uint32_t(wav[offset + 3]) << 24);
}

AudioPCMBuffer floatBuffer(double rate, uint32_t channels, uint32_t frames) {
    auto b = AudioPCMBuffer::make(*AudioFormat::make(rate, channels), frames);
    b->setFrameLength(frames);
    return std::move(*b);
}

double rms(const std::vector<float>& v, std::size_t from, std::size_t to) {
    double s = 0;
    for (std::size_t i = from; i < to; ++i) s += double(v[i]) * v[i];
    return std::sqrt(s / double(to - from));
}

} // namespace

TEST(AudioWAV, SamplesClipToSymmetricSixteenBit) {
    struct Case { std::vector<float> in; bool normalize; std::vector<int16_t> out; };
    const Case cases[] = {
        {{1.5f, -1.0f, 0.5f}, false, {32767, -32767, 16383}},
        {{1.5f, -1.0f, 0.5f}, true, {32767, -21844, 10922}},
        {{-2.0f, std::nanf(""), 0.0f}, false, {-32767, 32767, 0}},
        {{0.0f, 0.0f}, true, {0, 0}},  // silent input is not divided by zero
    };
    for (const auto& c : cases) {
        auto wav = AudioWAV::data(c.in, c.normalize, 16000);
        ASSERT_EQ(wav.size(), 44 + 2 * c.in.size());
        for (std::size_t i = 0; i < c.out.size(); ++i) EXPECT_EQ(sampleAt(wav, i), c.out[i]) << i;
    }
}

TEST(AudioWAV, HeaderFields) {
    std::vector<float> samples(100, 0.25f);
    auto wav = AudioWAV::data(samples, false, 24000);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(u32At(wav, 4), 236u);
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u32At(wav, 16), 16u);
    EXPECT_EQ(wav[20] | (wav[21] << 8), 1);
    EXPECT_EQ(wav[22] | (wav[23] << 8), 1);
    EXPECT_EQ(u32At(wav, 24), 24000u);
    EXPECT_EQ(u32At(wav, 28), 48000u);
    EXPECT_EQ(wav[32] | (wav[33] << 8), 2);
    EXPECT_EQ(wav[34] | (wav[35] << 8), 16);
    EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
    EXPECT_EQ(u32At(wav, 40), 200u);
    EXPECT_THROW(AudioWAV::data(samples, false, -1), std::invalid_argument);
    EXPECT_THROW(AudioWAV::data(samples, false, 3e9), std::invalid_argument);
}

TEST(AudioConverter, SampleArrays) {
    AudioConverter converter;
    EXPECT_TRUE(converter.resample({}, 44100).empty());
    std::vector<float> same{0.1f, 0.2f, 0.3f};
    EXPECT_EQ(converter.resample(same, 16000), same);

    auto tone = audiotest::sine(48000, 1, 48000, 440);
    auto down = converter.resample(tone, 48000);
    EXPECT_NEAR(double(down.size()), 16000, 2);
    // A 440 Hz tone keeps its level through a high-quality resampler.
    EXPECT_NEAR(rms(down, 1000, 15000), 0.5 / std::sqrt(2.0), 0.005);

    auto up = converter.makePCMBuffer(down, 16000, 24000);
    EXPECT_NEAR(double(up.size()), 24000, 2);
    EXPECT_THROW(converter.makePCMBuffer(down, 0, 16000), AudioConverterError);
    EXPECT_THROW(AudioConverter(false, -5.0), AudioConverterError);
}

TEST(AudioConverter, BuffersMatchingTheTargetAreCopiedOthersConverted) {
    AudioConverter converter;
    auto mono = floatBuffer(16000, 1, 4);
    std::iota(mono.floatChannel(0), mono.floatChannel(0) + 4, 1.0f);
    EXPECT_EQ(converter.resampleBuffer(mono), (std::vector<float>{1, 2, 3, 4}));

    // Stereo at the target rate: mixed, not resampled.
    auto stereo = floatBuffer(16000, 2, 3);
    for (int i = 0; i < 3; ++i) {
        stereo.floatChannel(0)[i] = 0.5f;
        stereo.floatChannel(1)[i] = -0.25f;
    }
    for (float v : converter.resampleBuffer(stereo)) EXPECT_FLOAT_EQ(v, 0.125f);

    // Interleaved 16-bit integers are scaled to [-1, 1).
    auto ints = *AudioPCMBuffer::make(*AudioFormat::make(16000, 1, CommonFormat::int16, true), 2);
    ints.setFrameLength(2);
    const int16_t raw[2] = {16384, -32768};
    std::memcpy(ints.plane(0), raw, sizeof raw);
    EXPECT_EQ(converter.resampleBuffer(ints), (std::vector<float>{0.5f, -1.0f}));

    EXPECT_THROW(converter.convertBuffer(mono, *AudioFormat::make(16000, 2)), AudioConverterError);
}

TEST(AudioConverter, MoreThanTwoChannelsAreAveragedAndInterpolated) {
    AudioConverter converter;
    auto six = floatBuffer(48000, 6, 48000);
    for (uint32_t c = 0; c < 6; ++c)
        for (uint32_t i = 0; i < 48000; ++i) six.floatChannel(c)[i] = float(i % 100) * 0.01f + float(c) * 0.1f;
    auto out = converter.resampleBuffer(six);
    ASSERT_EQ(out.size(), 16000u);
    for (std::size_t i = 0; i < out.size(); i += 997) {
        float sum = 0;
        for (uint32_t c = 0; c < 6; ++c) sum += six.floatChannel(c)[3 * i];
        EXPECT_FLOAT_EQ(out[i], (1.0f / 6.0f) * sum) << i;
    }
    // Rate 3 -> 2: positions 1.5 interpolate halfway; the last source frame is held.
    auto small = floatBuffer(3, 3, 4);
    const float values[4] = {0, 3, 6, 9};
    for (uint32_t c = 0; c < 3; ++c) std::copy(values, values + 4, small.floatChannel(c));
    EXPECT_EQ(converter.convertBuffer(small, *AudioFormat::make(2, 1)), (std::vector<float>{0.0f, 4.5f}));
}

TEST(AudioConverter, SampleBuffersAlwaysConvertAndReportBadInput) {
    AudioConverter converter;
    SampleBuffer sb;
    sb.formatDescription = StreamDescription{16000, 2, CommonFormat::float32, true};
    sb.sampleCount = 2;
    const float frames[4] = {1.0f, 0.0f, 0.5f, 0.5f};
    sb.data.resize(sizeof frames);
    std::memcpy(sb.data.data(), frames, sizeof frames);
    EXPECT_EQ(converter.resampleSampleBuffer(sb), (std::vector<float>{0.5f, 0.5f}));

    struct Case { SampleBuffer buffer; AudioConverterError::Kind kind; };
    std::vector<Case> cases;
    SampleBuffer noFormat = sb;
    noFormat.formatDescription.reset();
    cases.push_back({noFormat, AudioConverterError::Kind::sampleBufferFormatMissing});
    SampleBuffer badRate = sb;
    badRate.formatDescription->sampleRate = 0;
    cases.push_back({badRate, AudioConverterError::Kind::failedToCreateSourceFormat});
    SampleBuffer shortData = sb;
    shortData.sampleCount = 3;
    cases.push_back({shortData, AudioConverterError::Kind::sampleBufferCopyFailed});
    for (const auto& c : cases) {
        try {
            converter.resampleSampleBuffer(c.buffer);
            ADD_FAILURE() << "expected an error";
        } catch (const AudioConverterError& e) {
            EXPECT_EQ(e.kind(), c.kind) << e.what();
        }
    }
}

TEST(AudioConverter, ErrorTexts) {
    EXPECT_STREQ(AudioConverterError::conversionFailed(std::nullopt).what(), "Audio conversion failed: Unknown error");
    EXPECT_STREQ(AudioConverterError::sampleBufferCopyFailed(-50).what(), "Failed to copy samples from CMSampleBuffer (status: -50)");
}

TEST(AudioConverter, FilesOfEachDecoderBecomeMonoAtTheTargetRate) {
    TempDir dir;
    AudioConverter converter;

    const auto stereo48 = dir.path / "stereo48.wav";
    audiotest::writeAudio(stereo48, audiotest::sine(48000, 2, 48000, 300), 2, 48000);
    auto a = converter.resampleAudioFile(stereo48);
    EXPECT_NEAR(double(a.size()), 16000, 2);
    // Channels at 0.25 and 0.5 amplitude average to 0.375.
    EXPECT_NEAR(rms(a, 1000, 15000), 0.375 / std::sqrt(2.0), 0.005);

    const auto mono16 = dir.path / "mono16.flac";
    auto pcm = audiotest::sine(20000, 1, 16000, 200);
    audiotest::writeAudio(mono16, pcm, 1, 16000, SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
    auto b = converter.resampleAudioFile(mono16);
    ASSERT_EQ(b.size(), pcm.size());
    for (std::size_t i = 0; i < pcm.size(); i += 101) EXPECT_NEAR(b[i], pcm[i], 1e-6);

    // Ogg Vorbis is not one of libsndfile's formats here: FFmpeg decodes it.
    const auto ogg = dir.path / "tone.ogg";
    audiotest::writeAudio(ogg, audiotest::sine(44100, 1, 44100, 440), 1, 44100, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    EXPECT_EQ(openSndfileAudioFile(ogg), nullptr);
    auto c = converter.resampleAudioFile(ogg);
    EXPECT_NEAR(double(c.size()), 16000, 400);
    EXPECT_NEAR(rms(c, 2000, 14000), 0.5 / std::sqrt(2.0), 0.03);

    // Opus in Ogg, also through FFmpeg (the codec runs at 48 kHz internally).
    const auto opus = dir.path / "tone.opus";
    audiotest::writeAudio(opus, audiotest::sine(48000, 2, 48000, 440), 2, 48000, SF_FORMAT_OGG | SF_FORMAT_OPUS);
    auto d = converter.resampleAudioFile(opus);
    EXPECT_NEAR(double(d.size()), 16000, 800);
    EXPECT_NEAR(rms(d, 2000, 14000), 0.375 / std::sqrt(2.0), 0.04);

    // AAC in an MP4 container, the usual voice-memo format.
    const auto m4a = dir.path / "memo.m4a";
    audiotest::writeM4a(m4a, audiotest::sine(44100, 1, 44100, 440), 44100);
    auto e = converter.resampleAudioFile(m4a);
    EXPECT_NEAR(double(e.size()), 16000, 800);
    EXPECT_NEAR(rms(e, 2000, 14000), 0.5 / std::sqrt(2.0), 0.04);

    const auto empty = dir.path / "empty.wav";
    audiotest::writeAudio(empty, {}, 1, 16000);
    EXPECT_TRUE(converter.resampleAudioFile(empty).empty());
}

TEST(AudioConverter, UnreadableFilesFailWithTheirName) {
    TempDir dir;
    AudioConverter converter;
    const auto text = dir.path / "notes.txt";
    std::ofstream(text) << "this is not audio at all";
    for (const auto& p : {text, dir.path / "missing.wav", dir.path}) {
        try {
            converter.resampleAudioFile(p);
            ADD_FAILURE() << "expected an error for " << p;
        } catch (const AudioFileError& e) {
            EXPECT_NE(std::string(e.what()).find(p.string()), std::string::npos) << e.what();
        }
    }
}

TEST(AudioConverter, TruncatedFileKeepsTheAudioBeforeTheDamage) {
    TempDir dir;
    const auto file = dir.path / "cut.flac";
    audiotest::writeAudio(file, audiotest::sine(64000, 1, 16000, 300), 1, 16000, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
    AudioConverter converter;
    std::vector<float> out;
    try {
        out = converter.resampleAudioFile(file);
    } catch (const std::exception& e) {
        FAIL() << "a file damaged after its start must still give its first part: " << e.what();
    }
    EXPECT_GT(out.size(), 16000u);
    EXPECT_LT(out.size(), 64000u);
}

// The end-of-utterance recognizer through the real model runtime: tiny
// compiled folders with the family's real tensor names and cache shapes.
//
// Encoder: encoded_output [1, 1, 3] = the band mean of mel frames 0, 8 and
// 16 (a loudness per frame); each cache output is its input + 1.
// Prediction network: "decoder" [1, 2, 1] = (n, n²) with n = h_in[0] + 1,
// h_out = h_in + 1, so n - 1 counts the emitted tokens.
// Joint: logits 2k·n − k² for token k (largest at k = n) and, for the
// blank, n² − 10·(loudness + 5): a frame louder than −5 emits token n, twice
// per frame; a quieter one emits nothing. The fused model does both.
#include "speech/asr/streaming/StreamingEouAsrManager.h"
#include "speech/asr/streaming/tests/runtime/TinyTransducer.h"
#include "speech/foundation/AudioConverter.h"

#include <array>
#include <cstdio>
#include <fstream>

namespace brannowick {
namespace {

using namespace tiny;

constexpr float kThreshold = -5.0f;

std::string encoderProgram() {
    std::string b;
    b += line(ttype("fp32", {1, 128, 3}), "picked",
              "slice_by_index(begin = " + ints({0, 0, 0}) + ", end = " + ints({1, 128, 17}) + ", stride = " + ints({1, 1, 8}) + ", x = audio_signal)");
    b += line(ttype("fp32", {1, 1, 3}), "encoded_output", "reduce_mean(axes = " + ints({1}) + ", keep_dims = bool(true), x = picked)");
    b += line(ttype("fp32", {1, 128, 16}), "new_pre_cache", "add(x = pre_cache, y = fp32(1.0))");
    b += line(ttype("fp32", {17, 1, 70, 512}), "new_cache_last_channel", "add(x = cache_last_channel, y = fp32(1.0))");
    b += line(ttype("fp32", {17, 1, 512, 8}), "new_cache_last_time", "add(x = cache_last_time, y = fp32(1.0))");
    b += line(ttype("int32", {1}), "new_cache_last_channel_len", "add(x = cache_last_channel_len, y = int32(1))");
    return program({Input("audio_length", {1}, {}, "int32"), Input("audio_signal", {1, 128, 17}, {}),
                    Input("cache_last_channel", {17, 1, 70, 512}, {}), Input("cache_last_channel_len", {1}, {}, "int32"),
                    Input("cache_last_time", {17, 1, 512, 8}, {}), Input("pre_cache", {1, 128, 16}, {})},
                   b, {"encoded_output", "new_pre_cache", "new_cache_last_channel", "new_cache_last_time", "new_cache_last_channel_len"});
}

void writeTinyFolder(const fs::path& dir, bool withFused) {
    writeModel(dir, encoderProgram(), nullptr, {}, "streaming_encoder.mlmodelc");
    const std::vector<Input> stateInputs{Input("c_in", {1, 1, 640}, {}), Input("h_in", {1, 1, 640}, {}),
                                         Input("target_length", {1}, {}, "int32"), Input("targets", {1, 1}, {}, "int32")};
    writeModel(dir, program(stateInputs, predictionBody("decoder", 1, 640), {"decoder", "h_out", "c_out"}), nullptr, {}, "decoder.mlmodelc");
    WeightWriter jointWeights;
    const std::string joint = jointBody(jointWeights, "encoder_step", "decoder_step", 1027, 1026, kThreshold, true);
    writeModel(dir, program({Input("decoder_step", {1, 2, 1}, {}), Input("encoder_step", {1, 1, 1}, {})}, joint, {"token_id"}),
               &jointWeights, {}, "joint_decision.mlmodelc");
    if (withFused) {
        WeightWriter fusedWeights;
        const std::string fused = predictionBody("features", 1, 640) + jointBody(fusedWeights, "encoder_step", "features", 1027, 1026, kThreshold, true);
        writeModel(dir,
                   program({Input("c_in", {1, 1, 640}, {}), Input("encoder_step", {1, 1, 1}, {}), Input("h_in", {1, 1, 640}, {}),
                            Input("targets", {1, 1}, {}, "int32")},
                           fused, {"token_id", "h_out", "c_out"}),
                   &fusedWeights, {}, "decoder_joint_decision_fused.mlmodelc");
    }
    writeFile(dir / "vocab.json", vocabularyJson(1024));
}

// The expected text by the design above, with the features computed directly:
// two tokens per decoded frame whose band mean exceeds the threshold.
std::string expectedText(const std::vector<float>& clip) {
    auto mel = AudioMelSpectrogram::standard();
    std::vector<float> buffer = clip;
    int loudFrames = 0;
    auto count = [&](std::span<const float> chunk) {
        const auto flat = mel.computeFlatMelMajor(chunk, 0.0f);
        for (int t : {0, 8}) {
            double sum = 0;
            for (int b = 0; b < 128; ++b) sum += flat.values[static_cast<std::size_t>(b * flat.paddedFrameCount + t)];
            if (sum / 128 > kThreshold) ++loudFrames;
        }
    };
    std::size_t at = 0;
    for (; at + 2560 <= buffer.size(); at += 1280) count(std::span<const float>(buffer.data() + at, 2560));
    if (at < buffer.size()) {
        std::vector<float> last(buffer.begin() + static_cast<std::ptrdiff_t>(at), buffer.end());
        last.resize(2560, 0.0f);
        count(last);
    }
    return counting(2 * loudFrames);
}

AudioPCMBuffer bufferOf(std::span<const float> samples) {
    auto buffer = AudioPCMBuffer::make(*AudioFormat::make(16000, 1), static_cast<uint32_t>(samples.size()));
    buffer->setFrameLength(static_cast<uint32_t>(samples.size()));
    std::copy(samples.begin(), samples.end(), buffer->floatChannel(0));
    return std::move(*buffer);
}

std::string runRecognizer(const fs::path& folder, const std::vector<float>& clip) {
    StreamingEouAsrManager asr;
    asr.loadModels(folder);
    asr.reset();
    for (std::size_t at = 0; at < clip.size(); at += 2560)
        asr.process(bufferOf(std::span<const float>(clip.data() + at, std::min<std::size_t>(2560, clip.size() - at))));
    return asr.finish();
}

TEST(EouTinyCompiledModels, ChunksRunThroughTheRuntime) {
    TempDir dir;
    writeTinyFolder(dir.path(), true);
    const auto clip = burst(0.4, 2.0);
    const std::string expected = expectedText(clip);
    ASSERT_NE(expected, "");
    EXPECT_EQ(runRecognizer(dir.path(), clip), expected);

    // The fused model gives the same text in one prediction per step.
    ::setenv("MORVEL_EOU_FUSED", "1", 1);
    StreamingEouAsrManager fused;
    fused.loadModels(dir.path());
    EXPECT_TRUE(fused.usesFusedDecoder());
    EXPECT_EQ(runRecognizer(dir.path(), clip), expected);
    ::unsetenv("MORVEL_EOU_FUSED");

    // Silence decodes to nothing.
    EXPECT_EQ(runRecognizer(dir.path(), std::vector<float>(16000, 0.0f)), "");
}

TEST(EouTinyCompiledModels, StreamCommandPrintsPartialsAndTheFinalText) {
    TempDir dir;
    writeTinyFolder(dir.path(), false);
    const auto clip = burst(0.4, 2.0);
    const auto wavBytes = AudioWAV::data(clip, false, 16000);
    const auto wav = dir.path() / "clip.wav";
    std::ofstream(wav, std::ios::binary).write(reinterpret_cast<const char*>(wavBytes.data()), static_cast<std::streamsize>(wavBytes.size()));
    const std::string expected = expectedText(AudioConverter().resampleAudioFile(wav));

    auto run = [&](const std::string& arguments, int& status) {
        const std::string command = std::string(BRANNOWICK_TOOL_PATH) + " stream " + arguments + " 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        std::string output;
        std::array<char, 4096> buf{};
        while (pipe && std::fgets(buf.data(), buf.size(), pipe)) output += buf.data();
        status = pipe ? ::pclose(pipe) : -1;
        return output;
    };
    int status = 0;
    const std::string output = run(wav.string() + " --model " + dir.path().string() + " --chunk 160", status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("Parakeet EOU 120M (160ms)\n"), std::string::npos) << output;
    EXPECT_NE(output.find("partial: w1 w2\n"), std::string::npos) << output;
    EXPECT_NE(output.find("final: " + expected + "\n"), std::string::npos) << output;

    const std::string bad = run(wav.string() + " --model " + dir.path().string() + " --chunk 200", status);
    EXPECT_NE(status, 0);
    EXPECT_NE(bad.find("unknown chunk size \"200\""), std::string::npos) << bad;
}

// Opt-in: a real end-of-utterance folder under BRANNOWICK_TEST_MODELS_DIR.
TEST(EouRealModels, SilenceDecodesToNothing) {
    const char* root = std::getenv("BRANNOWICK_TEST_MODELS_DIR");
    if (!root || !*root) GTEST_SKIP() << "BRANNOWICK_TEST_MODELS_DIR is not set";
    const fs::path folder = fs::path(root) / "parakeet-eou-streaming" / "160ms";
    if (!fs::exists(folder / "streaming_encoder.mlmodelc")) GTEST_SKIP() << "no model repository at " << folder;
    StreamingEouAsrManager asr;
    asr.loadModels(folder);
    asr.reset();
    asr.process(bufferOf(std::vector<float>(32000, 0.0f)));
    EXPECT_EQ(asr.processedChunks(), 24);
    EXPECT_EQ(asr.finish(), "");
}

} // namespace
} // namespace brannowick

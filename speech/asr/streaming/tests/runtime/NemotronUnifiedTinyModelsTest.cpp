// The Nemotron and Unified recognizers through the real model runtime on
// tiny compiled folders with their families' tensor names (see
// TinyTransducer.h for the decoder and joint).
//
// Nemotron encoder (window of 24 mel frames: 4 cached + 20 new):
// "encoded" [1, 1, 3] = band means of window frames 4, 12 and 20, caches + 1.
// Unified encoder: "encoder" [1, 1, T] = the largest |feature| of every
// eighth mel frame (0 on padding), "encoder_length" = mel_length / 8.
#include "speech/asr/streaming/StreamingNemotronAsrManager.h"
#include "speech/asr/streaming/StreamingUnifiedAsrManager.h"
#include "speech/asr/streaming/UnifiedAsrManager.h"
#include "speech/asr/streaming/tests/runtime/TinyTransducer.h"
#include "speech/foundation/AudioConverter.h"
#include "speech/foundation/ModelNames.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include <cstdlib>

namespace brannowick {
namespace {

using namespace tiny;

AudioPCMBuffer bufferOf(std::span<const float> samples) {
    auto buffer = AudioPCMBuffer::make(*AudioFormat::make(16000, 1), static_cast<uint32_t>(samples.size()));
    buffer->setFrameLength(static_cast<uint32_t>(samples.size()));
    std::copy(samples.begin(), samples.end(), buffer->floatChannel(0));
    return std::move(*buffer);
}

void writeNemotronFolder(const fs::path& dir, bool fused) {
    writeFile(dir / "metadata.json", R"({"chunk_mel_frames": 20, "chunk_ms": 200, "pre_encode_cache": 4, "total_mel_frames": 24,
        "vocab_size": 1024, "blank_idx": 1024, "encoder_dim": 1, "decoder_hidden": 8, "decoder_layers": 2,
        "cache_channel_shape": [1, 2, 3, 4], "cache_time_shape": [1, 2, 4, 2]})");
    std::string b;
    b += line(ttype("fp32", {1, 128, 3}), "picked",
              "slice_by_index(begin = " + ints({0, 0, 4}) + ", end = " + ints({1, 128, 24}) + ", stride = " + ints({1, 1, 8}) + ", x = mel)");
    b += line(ttype("fp32", {1, 1, 3}), "encoded", "reduce_mean(axes = " + ints({1}) + ", keep_dims = bool(true), x = picked)");
    b += line(ttype("fp32", {1, 2, 3, 4}), "cache_channel_out", "add(x = cache_channel, y = fp32(1.0))");
    b += line(ttype("fp32", {1, 2, 4, 2}), "cache_time_out", "add(x = cache_time, y = fp32(1.0))");
    b += line(ttype("int32", {1}), "cache_len_out", "add(x = cache_len, y = int32(1))");
    writeModel(dir / "encoder",
               program({Input("cache_channel", {1, 2, 3, 4}, {}), Input("cache_len", {1}, {}, "int32"), Input("cache_time", {1, 2, 4, 2}, {}),
                        Input("mel", {1, 128, 24}, {}), Input("mel_length", {1}, {}, "int32")},
                       b, {"encoded", "cache_channel_out", "cache_time_out", "cache_len_out"}),
               nullptr, {}, "encoder_int8.mlmodelc");
    const std::vector<Input> states{Input("c_in", {2, 1, 8}, {}), Input("h_in", {2, 1, 8}, {}), Input("token", {1, 1}, {}, "int32"),
                                    Input("token_length", {1}, {}, "int32")};
    writeModel(dir, program(states, predictionBody("decoder_out", 2, 8), {"decoder_out", "h_out", "c_out"}), nullptr, {}, "decoder.mlmodelc");
    WeightWriter jointWeights;
    const std::string joint = jointBody(jointWeights, "encoder", "decoder", 1025, 1024, -5.0f, false);
    writeModel(dir, program({Input("decoder", {1, 2, 1}, {}), Input("encoder", {1, 1, 1}, {})}, joint, {"logits"}), &jointWeights, {},
               "joint.mlmodelc");
    if (fused) {
        WeightWriter fusedWeights;
        const std::string body = predictionBody("features", 2, 8) + jointBody(fusedWeights, "encoder", "features", 1025, 1024, -5.0f, false);
        auto inputs = states;
        inputs.insert(inputs.begin() + 1, Input("encoder", {1, 1, 1}, {}));
        writeModel(dir, program(inputs, body, {"logits", "h_out", "c_out"}), &fusedWeights, {}, "decoder_joint.mlmodelc");
    }
    writeFile(dir / "tokenizer.json", vocabularyJson(1024));
}

std::string runNemotron(const fs::path& folder, const std::vector<float>& clip) {
    StreamingNemotronAsrManager asr;
    asr.loadModels(folder);
    for (std::size_t at = 0; at < clip.size(); at += 2560)
        asr.process(bufferOf(std::span<const float>(clip.data() + at, std::min<std::size_t>(2560, clip.size() - at))));
    return asr.finish();
}

TEST(NemotronTinyCompiledModels, ChunksRunThroughTheRuntime) {
    TempDir dir;
    writeNemotronFolder(dir.path(), false);
    const std::string text = runNemotron(dir.path(), burst(0.3, 1.2));
    // Loud frames emit tokens n = 1, 2, ... (up to ten a frame); silence none.
    ASSERT_FALSE(text.empty());
    const int words = static_cast<int>(std::count(text.begin(), text.end(), ' ')) + 1;
    EXPECT_EQ(text, counting(words));
    EXPECT_EQ(words % 10, 0) << text;
    EXPECT_EQ(runNemotron(dir.path(), std::vector<float>(16000, 0.0f)), "");

    TempDir fusedDir;
    writeNemotronFolder(fusedDir.path(), true);
    StreamingNemotronAsrManager fused;
    fused.loadModels(fusedDir.path());
    EXPECT_TRUE(fused.usesFusedDecoder());
    EXPECT_EQ(runNemotron(fusedDir.path(), burst(0.3, 1.2)), text);
}

TEST(NemotronTinyCompiledModels, StreamCommandRunsAVariant) {
    TempDir dir;
    writeNemotronFolder(dir.path(), false);
    const auto clip = burst(0.3, 1.2);
    const auto bytes = AudioWAV::data(clip, false, 16000);
    const auto wav = dir.path() / "clip.wav";
    writeFile(wav, std::string(bytes.begin(), bytes.end()));
    auto run = [&](const std::string& arguments, int& status) {
        const std::string command = std::string(BRANNOWICK_TOOL_PATH) + " stream " + wav.string() + " --model " + dir.path().string() + arguments + " 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        std::string output;
        std::array<char, 4096> buf{};
        while (pipe && std::fgets(buf.data(), buf.size(), pipe)) output += buf.data();
        status = pipe ? ::pclose(pipe) : -1;
        return output;
    };
    int status = 0;
    const std::string output = run(" --variant nemotron-560ms", status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("Nemotron 0.6B (200ms)\n"), std::string::npos) << output;
    EXPECT_NE(output.find("final: w1 w2"), std::string::npos) << output;
    EXPECT_NE(output.find("partial: w1"), std::string::npos) << output;
    const std::string bad = run(" --variant nemotron-999ms", status);
    EXPECT_NE(status, 0);
    EXPECT_NE(bad.find("unknown variant \"nemotron-999ms\" (parakeet-eou-160ms, "), std::string::npos) << bad;
}

void writeUnifiedFolder(const fs::path& dir, const UnifiedConfig& config, bool streaming) {
    const int64_t melFrames = (streaming ? config.windowSamples() : 240000) / 160 + 1;
    const int64_t frames = (melFrames + 7) / 8;
    std::string b;
    b += line(ttype("fp32", {1, 128, frames}), "picked",
              "slice_by_index(begin = " + ints({0, 0, 0}) + ", end = " + ints({1, 128, melFrames}) + ", stride = " + ints({1, 1, 8}) + ", x = mel)");
    b += line(ttype("fp32", {1, 128, frames}), "magnitude", "abs(x = picked)");
    b += line(ttype("fp32", {1, 1, frames}), "encoder", "reduce_max(axes = " + ints({1}) + ", keep_dims = bool(true), x = magnitude)");
    b += line(ttype("int32", {1}), "encoder_length", "floor_div(x = mel_length, y = int32(8))");
    const std::string encoderFile = streaming ? ModelNames::ParakeetUnified::encoderFileName(UnifiedEncoderPrecision::int8, config.contextSuffix())
                                              : ModelNames::ParakeetUnified::offlineEncoderFileName(UnifiedEncoderPrecision::int8);
    writeModel(dir, program({Input("mel", {1, 128, melFrames}, {}), Input("mel_length", {1}, {}, "int32")}, b, {"encoder", "encoder_length"}),
               nullptr, {}, encoderFile);
    const std::vector<Input> states{Input("c_in", {2, 1, 640}, {}), Input("h_in", {2, 1, 640}, {}), Input("target_length", {1}, {}, "int32"),
                                    Input("targets", {1, 1}, {}, "int32")};
    writeModel(dir, program(states, predictionBody("decoder", 2, 640), {"decoder", "h_out", "c_out"}), nullptr, {},
               "parakeet_unified_decoder.mlmodelc");
    WeightWriter jointWeights;
    const std::string joint = jointBody(jointWeights, "encoder_step", "decoder_step", 1025, 1024, 0.5f, true);
    writeModel(dir, program({Input("decoder_step", {1, 2, 1}, {}), Input("encoder_step", {1, 1, 1}, {})}, joint, {"token_id"}), &jointWeights,
               {}, "parakeet_unified_joint_decision_single_step.mlmodelc");
    writeFile(dir / "vocab.json", vocabularyJson(1024));
}

TEST(UnifiedTinyCompiledModels, WindowsRunThroughTheRuntime) {
    const auto config = UnifiedConfig::preset(2, 2);
    TempDir dir;
    writeUnifiedFolder(dir.path(), config, true);
    auto run = [&](const std::vector<float>& clip) {
        ml::ModelConfiguration all;
        all.computeUnits = ml::ComputeUnits::all;
        StreamingUnifiedAsrManager asr(all, config, UnifiedEncoderPrecision::int8);
        asr.loadModels(dir.path());
        for (std::size_t at = 0; at < clip.size(); at += 2560) {
            asr.appendAudio(bufferOf(std::span<const float>(clip.data() + at, std::min<std::size_t>(2560, clip.size() - at))));
            asr.processBufferedAudio();
        }
        return asr.finish();
    };
    const std::string text = run(burst(0.5, 2.0));
    ASSERT_FALSE(text.empty());
    const int words = static_cast<int>(std::count(text.begin(), text.end(), ' ')) + 1;
    EXPECT_EQ(text, counting(words));
    EXPECT_EQ(words % 10, 0) << text;

    TempDir offline;
    writeUnifiedFolder(offline.path(), config, false);
    UnifiedAsrManager batch(std::nullopt, config, UnifiedEncoderPrecision::int8);
    batch.loadModels(offline.path());
    const std::string whole = batch.transcribe(burst(0.5, 2.0));
    ASSERT_FALSE(whole.empty());
    EXPECT_EQ(whole, counting(static_cast<int>(std::count(whole.begin(), whole.end(), ' ')) + 1));
}

// Opt-in: real folders under BRANNOWICK_TEST_MODELS_DIR.
TEST(NemotronUnifiedRealModels, SilenceDecodesToNothing) {
    const char* root = std::getenv("BRANNOWICK_TEST_MODELS_DIR");
    if (!root || !*root) GTEST_SKIP() << "BRANNOWICK_TEST_MODELS_DIR is not set";
    const std::vector<float> silence(48000, 0.0f);
    bool ran = false;
    if (const fs::path n = fs::path(root) / "nemotron-streaming" / "560ms"; fs::exists(n / "encoder" / "encoder_int8.mlmodelc")) {
        EXPECT_EQ(runNemotron(n, silence), "");
        ran = true;
    }
    if (const fs::path u = fs::path(root) / "parakeet-unified-en-0.6b";
        fs::exists(u / ModelNames::ParakeetUnified::encoderFileName(UnifiedEncoderPrecision::int8, "70_13_13"))) {
        StreamingUnifiedAsrManager asr(std::nullopt, UnifiedConfig::preset(13, 13), UnifiedEncoderPrecision::int8);
        asr.loadModels(u);
        asr.appendAudio(bufferOf(silence));
        EXPECT_EQ(asr.finish(), "");
        ran = true;
    }
    if (!ran) GTEST_SKIP() << "no Nemotron or Unified repository under " << root;
}

} // namespace
} // namespace brannowick

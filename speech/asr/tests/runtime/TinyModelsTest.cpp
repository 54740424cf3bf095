// The recognizer through the real model runtime: four tiny compiled model
// folders in the v2 layout decode a clip whose frames are one-hot token ids;
// the transcribe command runs once on them.
//
// Preprocessor: the first 1024 samples of each 1280-sample frame as mel
// features [1, 1024, 187], mel_length = ceil(audio_length / 1280).
// Encoder: the features transposed to [1, 187, 1024].
// Prediction network: an embedding row per token, "h_out"/"c_out" = input + 1.
// Joint: linear over the (strided) encoder step, argmax and softmax; the
// decoder step is read too (its sum times zero), duration class 1.
#include "speech/asr/AsrManager.h"
#include "speech/asr/AsrModelFolder.h"
#include "speech/asr/tests/ManagerTestSupport.h"
#include "speech/foundation/ml/tests/runtime/RuntimeTestSupport.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>

namespace brannowick {
namespace {

using namespace rt_test;
constexpr int kTokens = 1025; // 1024 pieces + the blank

std::string line(const std::string& type, const std::string& name, const std::string& call) {
    return "        " + type + " " + name + " = " + call + "[name = string(\"" + name + "\")];\n";
}

void writeTinyModels(const fs::path& dir) {
    // Preprocessor.
    std::string b;
    b += line(ttype("fp32", {1, 239360}), "head", "slice_by_index(begin = " + ints({0, 0}) + ", end = " + ints({1, 239360}) + ", x = audio_signal)");
    b += line(ttype("fp32", {1, 187, 1280}), "frames", "reshape(shape = " + ints({1, 187, 1280}) + ", x = head)");
    b += line(ttype("fp32", {1, 187, 1024}), "cut", "slice_by_index(begin = " + ints({0, 0, 0}) + ", end = " + ints({1, 187, 1024}) + ", x = frames)");
    b += line(ttype("fp32", {1, 1024, 187}), "mel", "transpose(perm = " + ints({0, 2, 1}) + ", x = cut)");
    b += line(ttype("int32", {1}), "rounded", "add(x = audio_length, y = int32(1279))");
    b += line(ttype("int32", {1}), "mel_length", "floor_div(x = rounded, y = int32(1280))");
    writeModel(dir, program({Input("audio_length", {1}, {}, "int32"), Input("audio_signal", {1, 240000}, {})}, b, {"mel", "mel_length"}),
               nullptr, {}, "Preprocessor.mlmodelc");

    // Encoder.
    b.clear();
    b += line(ttype("fp32", {1, 187, 1024}), "encoder", "transpose(perm = " + ints({0, 2, 1}) + ", x = mel)");
    b += line(ttype("int32", {1}), "encoder_length", "identity(x = mel_length)");
    writeModel(dir, program({Input("mel", {1, 1024, 187}, {}), Input("mel_length", {1}, {}, "int32")}, b, {"encoder", "encoder_length"}),
               nullptr, {}, "Encoder.mlmodelc");

    // Prediction network.
    WeightWriter decoderWeights;
    std::vector<float> embedding(static_cast<std::size_t>(kTokens) * 640);
    for (std::size_t k = 0; k < embedding.size(); ++k) embedding[k] = static_cast<float>(k % 7) * 0.125f;
    const uint64_t emb = decoderWeights.addFp16(embedding);
    b = "        " + ttype("fp16", {kTokens, 640}) + " emb = const()[name = string(\"emb\"), val = " + blob("fp16", {kTokens, 640}, emb) + "];\n";
    b += line(ttype("fp16", {1, 1, 640}), "picked", "gather(axis = int32(0), batch_dims = int32(0), indices = targets, x = emb)");
    b += line(ttype("fp32", {1, 1, 640}), "decoder", "cast(dtype = string(\"fp32\"), x = picked)");
    b += line(ttype("fp32", {2, 1, 640}), "h_out", "add(x = h_in, y = fp32(1.0))");
    b += line(ttype("fp32", {2, 1, 640}), "c_out", "add(x = c_in, y = fp32(1.0))");
    writeModel(dir,
               program({Input("c_in", {2, 1, 640}, {}), Input("h_in", {2, 1, 640}, {}), Input("target_length", {1}, {}, "int32"),
                        Input("targets", {1, 1}, {}, "int32")},
                       b, {"decoder", "h_out", "c_out"}),
               &decoderWeights, {}, "Decoder.mlmodelc");

    // Joint.
    WeightWriter jointWeights;
    std::vector<float> identity(static_cast<std::size_t>(kTokens) * 1024, 0.0f);
    for (int k = 0; k < 1024; ++k) identity[static_cast<std::size_t>(k) * 1024 + static_cast<std::size_t>(k)] = 20.0f;
    const uint64_t w = jointWeights.addFp16(identity);
    const uint64_t wd = jointWeights.addFp16(std::vector<float>(5 * 1024, 0.0f));
    std::vector<float> bias(kTokens, 0.0f);
    bias.back() = 0.5f; // the blank wins on a silent frame
    const uint64_t bb = jointWeights.addFp32(bias);
    b = "        " + ttype("fp16", {kTokens, 1024}) + " w = const()[name = string(\"w\"), val = " + blob("fp16", {kTokens, 1024}, w) + "];\n";
    b += "        " + ttype("fp16", {5, 1024}) + " wd = const()[name = string(\"wd\"), val = " + blob("fp16", {5, 1024}, wd) + "];\n";
    b += "        " + ttype("fp32", {kTokens}) + " bias = const()[name = string(\"bias\"), val = " + blob("fp32", {kTokens}, bb) + "];\n";
    b += line(ttype("fp32", {1, 1024}), "e", "reshape(shape = " + ints({1, 1024}) + ", x = encoder_step)");
    b += line(ttype("fp32", {1, 640}), "d", "reshape(shape = " + ints({1, 640}) + ", x = decoder_step)");
    b += line(ttype("fp32", {1, kTokens}), "le", "linear(bias = bias, weight = w, x = e)");
    b += line(ttype("fp32", {1, 1}), "dsum", "reduce_sum(axes = " + ints({-1}) + ", keep_dims = bool(true), x = d)");
    b += line(ttype("fp32", {1, 1}), "dz", "mul(x = dsum, y = fp32(0.0))");
    b += line(ttype("fp32", {1, kTokens}), "logits", "add(x = le, y = dz)");
    b += line(ttype("int32", {1}), "best", "reduce_argmax(axis = int32(-1), keep_dims = bool(false), x = logits)");
    b += line(ttype("int32", {1, 1, 1}), "token_id", "reshape(shape = " + ints({1, 1, 1}) + ", x = best)");
    b += line(ttype("fp32", {1, kTokens}), "probs", "softmax(axis = int32(-1), x = logits)");
    b += line(ttype("fp32", {1}), "top", "reduce_max(axes = " + ints({-1}) + ", keep_dims = bool(false), x = probs)");
    b += line(ttype("fp32", {1, 1, 1}), "token_prob", "reshape(shape = " + ints({1, 1, 1}) + ", x = top)");
    b += line(ttype("fp32", {1, 5}), "dl", "linear(bias = " + floats({0, 1, 0, 0, 0}, {5}) + ", weight = wd, x = e)");
    b += line(ttype("int32", {1}), "dbest", "reduce_argmax(axis = int32(-1), keep_dims = bool(false), x = dl)");
    b += line(ttype("int32", {1, 1, 1}), "duration", "reshape(shape = " + ints({1, 1, 1}) + ", x = dbest)");
    writeModel(dir, program({Input("decoder_step", {1, 640, 1}, {}), Input("encoder_step", {1, 1024, 1}, {})}, b, {"token_id", "token_prob", "duration"}),
               &jointWeights, {}, "JointDecision.mlmodelc");

    nlohmann::json vocabulary = nlohmann::json::array();
    for (int k = 0; k < 1024; ++k) vocabulary.push_back("\u2581w" + std::to_string(k));
    writeFile(dir / "parakeet_vocab.json", vocabulary.dump());
}

// Frames of silence with a one-hot frame (sample `id` = 1) per token.
std::vector<float> oneHotClip(int frames, const std::vector<std::pair<int, int>>& tokensAtFrames) {
    std::vector<float> audio(static_cast<std::size_t>(frames) * 1280, 0.0f);
    for (const auto& [frame, id] : tokensAtFrames) audio[static_cast<std::size_t>(frame) * 1280 + static_cast<std::size_t>(id)] = 1.0f;
    return audio;
}

TEST(TinyCompiledModels, DecodeThroughTheRuntime) {
    TempDir dir;
    writeTinyModels(dir.path());
    AsrManager manager(ASRConfig::defaultConfig(), AsrModelFolder::load(dir.path(), AsrModelVersion::v2));
    TdtDecoderState state(manager.decoderLayerCount());
    const auto audio = oneHotClip(40, {{3, 5}, {9, 700}, {20, 1023}});
    const ASRResult result = manager.transcribe(std::span<const float>(audio), state, std::nullopt);
    EXPECT_EQ(result.text, "w5 w700 w1023");
    EXPECT_GT(result.confidence, 0.99f);
    ASSERT_TRUE(result.tokenTimings);
    EXPECT_NEAR(result.tokenTimings->at(1).startTime, 8 * 0.08, 1e-9);
    // The state advanced in place through the output backings: priming plus three tokens.
    EXPECT_EQ(state.hiddenState.value(0), 4.0);
}

TEST(TinyCompiledModels, TranscribeCommandPrintsTheResult) {
    TempDir dir;
    writeTinyModels(dir.path());
    const auto wav = dir.path() / "clip.wav";
    asr_test::writeWav(wav, oneHotClip(30, {{4, 42}, {12, 43}}));
    auto run = [&](const std::string& arguments, int& status) {
        const std::string command = std::string(BRANNOWICK_TOOL_PATH) + " transcribe " + arguments + " 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        std::string output;
        std::array<char, 4096> buf{};
        while (pipe && std::fgets(buf.data(), buf.size(), pipe)) output += buf.data();
        status = pipe ? ::pclose(pipe) : -1;
        return output;
    };
    int status = 0;
    const std::string output = run(wav.string() + " --model " + dir.path().string() + " --version v2 --language de", status);
    ASSERT_EQ(status, 0) << output;
    const auto j = nlohmann::json::parse(output);
    EXPECT_EQ(j["text"], "w42 w43");
    EXPECT_EQ(j["duration"], 2.4);
    EXPECT_EQ(j["tokenTimings"].size(), 2u);
    EXPECT_FALSE(j.contains("performanceMetrics"));

    const std::string bad = run(wav.string() + " --model " + dir.path().string() + " --version v9", status);
    EXPECT_NE(status, 0);
    EXPECT_NE(bad.find("unknown version \"v9\""), std::string::npos) << bad;
    const std::string missing = run(wav.string() + " --model " + (dir.path() / "nothing").string() + " --version v2", status);
    EXPECT_NE(status, 0);
    EXPECT_NE(missing.find("transcribe: "), std::string::npos) << missing;
}

} // namespace
} // namespace brannowick

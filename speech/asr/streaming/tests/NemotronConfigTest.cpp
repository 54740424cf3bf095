// The Nemotron chunk sizes, metadata loaders, prompt lookup and mel packer.
#include "speech/asr/ASRError.h"
#include "speech/asr/streaming/NemotronStreamingConfig.h"
#include "speech/asr/streaming/tests/EouTestSupport.h"

#include <cmath>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace brannowick {
namespace {

using eou_test::TempFolder;

std::filesystem::path metadata(const TempFolder& dir, const std::string& text) {
    const auto path = dir.path() / "metadata.json";
    std::ofstream(path) << text;
    return path;
}

TEST(NemotronChunkSize, RawValuesAndFolders) {
    EXPECT_EQ(allNemotronChunkSizes(), (std::vector<NemotronChunkSize>{NemotronChunkSize::ms2240, NemotronChunkSize::ms1120, NemotronChunkSize::ms560}));
    EXPECT_EQ(nemotronChunkSizeFromRaw(560), NemotronChunkSize::ms560);
    EXPECT_FALSE(nemotronChunkSizeFromRaw(1000));
    EXPECT_EQ(nemotronChunkFolderName(NemotronChunkSize::ms1120), "nemotron_coreml_1120ms");
}

TEST(NemotronStreamingConfig, LoadDefaultsAndDerivations) {
    TempFolder dir;
    const auto empty = NemotronStreamingConfig::load(metadata(dir, "{}"));
    EXPECT_EQ(empty.chunkMelFrames, 112);
    EXPECT_EQ(empty.chunkMs, 1120);
    EXPECT_EQ(empty.totalMelFrames, 121);
    EXPECT_EQ(NemotronStreamingConfig::defaults().chunkMs, 2240);
    EXPECT_EQ(NemotronStreamingConfig::defaults().totalMelFrames, 233);
    const auto multiEmpty = NemotronMultilingualStreamingConfig::load(metadata(dir, "{}"));
    EXPECT_EQ(multiEmpty, NemotronMultilingualStreamingConfig::defaults());

    struct Case {
        std::string json;
        int64_t chunkMs, total, blank, multiChunkMs, multiTotal, multiBlank;
    };
    const Case cases[] = {
        {R"({"chunk_mel_frames": 56})", 1120, 121, 1024, 560, 65, 13087},
        {R"({"vocab_size": 4000})", 1120, 121, 1024, 1120, 121, 4000},
        {R"({"vocab_size": 4000, "blank_idx": 7})", 1120, 121, 7, 1120, 121, 7},
        {R"({"chunk_mel_frames": 112.5})", 1120, 121, 1024, 1120, 121, 13087},
        {R"({"chunk_mel_frames": "56"})", 1120, 121, 1024, 1120, 121, 13087},
        {R"({"chunk_mel_frames": 56.0, "chunk_ms": 999})", 999, 121, 1024, 999, 65, 13087},
    };
    for (const auto& c : cases) {
        const auto english = NemotronStreamingConfig::load(metadata(dir, c.json));
        EXPECT_EQ(english.chunkMs, c.chunkMs) << c.json;
        EXPECT_EQ(english.totalMelFrames, c.total) << c.json;
        EXPECT_EQ(english.blankIdx, c.blank) << c.json;
        const auto multi = NemotronMultilingualStreamingConfig::load(metadata(dir, c.json));
        EXPECT_EQ(multi.chunkMs, c.multiChunkMs) << c.json;
        EXPECT_EQ(multi.totalMelFrames, c.multiTotal) << c.json;
        EXPECT_EQ(multi.blankIdx, c.multiBlank) << c.json;
    }
    const auto shapes = NemotronStreamingConfig::load(metadata(dir, R"({"cache_channel_shape": [1, 2, 3], "cache_time_shape": [1, "x"]})"));
    EXPECT_EQ(shapes.cacheChannelShape, (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(shapes.cacheTimeShape, (std::vector<int64_t>{1, 24, 1024, 8}));
    const auto tags = NemotronMultilingualStreamingConfig::load(
        metadata(dir, R"({"lang_tag_token_ids": [5, 5, 7], "prompt_dictionary": {"en": 2}, "num_prompts": 9})"));
    EXPECT_EQ(tags.langTagTokenIds, (std::set<int64_t>{5, 7}));
    EXPECT_EQ(tags.promptDictionary, (std::map<std::string, int64_t>{{"en", 2}}));
    EXPECT_EQ(tags.chunkSamples(), 112 * 160);
}

TEST(NemotronStreamingConfig, RefusesBadFiles) {
    TempFolder dir;
    auto failure = [&](auto load, const std::string& json) {
        try {
            load(metadata(dir, json));
        } catch (const ASRError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    const auto english = [](const std::filesystem::path& p) { return NemotronStreamingConfig::load(p); };
    const auto multi = [](const std::filesystem::path& p) { return NemotronMultilingualStreamingConfig::load(p); };
    EXPECT_EQ(failure(english, "[1, 2]"), "ASR processing failed: Invalid metadata.json format");
    EXPECT_EQ(failure(multi, "[1, 2]"), "ASR processing failed: Invalid multilingual metadata.json format");
    // Values the recognizers would overflow or loop on.
    for (const char* json : {R"({"chunk_mel_frames": 0})", R"({"chunk_mel_frames": -3})", R"({"chunk_mel_frames": 9223372036854775807})"}) {
        EXPECT_NE(failure(english, json).find("chunk_mel_frames"), std::string::npos) << json;
        EXPECT_NE(failure(multi, json).find("chunk_mel_frames"), std::string::npos) << json;
    }
    EXPECT_NE(failure(english, R"({"blank_idx": 4294967296})").find("blank_idx"), std::string::npos);
    EXPECT_THROW(NemotronStreamingConfig::load(metadata(dir, "{")), nlohmann::json::parse_error);
    EXPECT_THROW(NemotronStreamingConfig::load(dir.path() / "absent.json"), std::filesystem::filesystem_error);
}

TEST(NemotronMultilingualStreamingConfig, PromptIds) {
    NemotronMultilingualStreamingConfig config;
    config.promptDictionary = {{"auto", 101}, {"en-US", 3}, {"en", 2}, {"zh-HANT", 40}};
    struct Case {
        std::optional<std::string> language;
        int64_t prompt;
    };
    const Case cases[] = {{"en_US", 3}, {"EN_us", 3}, {"en_GB", 2}, {"", 101}, {std::nullopt, 101}, {"fr", 101},
                          {"zh-hant", 40}, {"en", 2}, {"-en", 2}, {"en-", 2}};
    for (const auto& c : cases) EXPECT_EQ(config.promptId(c.language), c.prompt) << c.language.value_or("(none)");
}

TEST(NemotronMelExtractor, ShapesAndLayout) {
    NemotronMelExtractor extractor(128);
    const std::vector<float> second(16000, 0.1f);
    const auto mel = extractor.makeMelArray(second);
    EXPECT_EQ(mel.shape(), (std::vector<int64_t>{1, 128, 101}));
    const auto empty = extractor.makeMelArray({});
    EXPECT_EQ(empty.shape(), (std::vector<int64_t>{1, 128, 1}));
    for (int64_t k = 0; k < empty.count(); ++k) ASSERT_EQ(empty.value(k), 0.0);
    // Band-major: element [0, b, f] is frame f's band b of the flat computation.
    std::vector<float> tone(3200);
    for (std::size_t k = 0; k < tone.size(); ++k) tone[k] = static_cast<float>(0.5 * std::sin(0.3 * static_cast<double>(k)));
    auto reference = AudioMelSpectrogram(16000, 128, 512, 160, 400, 1, AudioMelSpectrogram::LogFloorMode::additive, false, 0.97f,
                                         std::ldexp(1.0f, -24));
    const auto flat = reference.computeFlat(tone, 0.0f);
    const auto packed = extractor.makeMelArray(tone);
    ASSERT_EQ(packed.shape()[2], flat.frameCount);
    for (int f = 0; f < flat.frameCount; f += 7)
        for (int b = 0; b < 128; b += 13)
            EXPECT_EQ(packed.value(b * flat.frameCount + f), flat.values[static_cast<std::size_t>(f * 128 + b)]);
}

} // namespace
} // namespace brannowick

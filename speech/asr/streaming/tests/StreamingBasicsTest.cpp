// Chunk geometry, the tokenizer's text rule, the shared chunk flush and the
// longest-common-subsequence alignment.
#include "speech/asr/streaming/StreamingAsrUtils.h"
#include "speech/asr/streaming/StreamingChunkSize.h"
#include "speech/asr/streaming/Tokenizer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace brannowick {
namespace {

TEST(StreamingChunkSize, GeometryOfEachSize) {
    struct Row {
        StreamingChunkSize size;
        StreamingChunkGeometry expected;
    };
    const Row rows[] = {
        {StreamingChunkSize::ms160, {2560, 1280, 160, 17, 2, 16, "160ms"}},
        {StreamingChunkSize::ms320, {10080, 5120, 630, 64, 4, 9, "320ms"}},
        {StreamingChunkSize::ms1280, {20480, 20480, 1280, 129, 16, 16, "1280ms"}},
    };
    for (const auto& row : rows) {
        const auto& g = streamingChunkGeometry(row.size);
        SCOPED_TRACE(std::string(streamingChunkSizeName(row.size)));
        EXPECT_EQ(g.chunkSamples, row.expected.chunkSamples);
        EXPECT_EQ(g.shiftSamples, row.expected.shiftSamples);
        EXPECT_EQ(g.durationMs, row.expected.durationMs);
        EXPECT_EQ(g.durationMs, g.chunkSamples / 16);
        EXPECT_EQ(g.melFrames, row.expected.melFrames);
        // The mel frame count of one chunk with centre padding.
        EXPECT_EQ(g.melFrames, (g.chunkSamples + 512 - 400) / 160 + 1);
        EXPECT_EQ(g.validOutputLen, row.expected.validOutputLen);
        EXPECT_EQ(g.preCacheSize, row.expected.preCacheSize);
        EXPECT_EQ(g.modelSubdirectory, row.expected.modelSubdirectory);
    }
    EXPECT_EQ(streamingChunkSizeFromMs("320"), StreamingChunkSize::ms320);
    EXPECT_FALSE(streamingChunkSizeFromMs("630"));
}

std::filesystem::path writeVocab(const std::string& name, const std::string& text) {
    const auto path = std::filesystem::temp_directory_path() / ("stream-vocab-" + std::to_string(::getpid()) + "-" + name);
    std::ofstream(path) << text;
    return path;
}

TEST(Tokenizer, ReadsDecimalKeysOnly) {
    const auto path = writeVocab("keys.json", R"({"0": "\u2581a", "+7": "b", "-3": "neg", "007": "c", "x1": "nope", "1 ": "sp", "": "empty", "99999999999999999999": "big"})");
    const Tokenizer tokenizer(path);
    EXPECT_EQ(tokenizer.vocab().size(), 8u);
    EXPECT_EQ(tokenizer.vocab().at("x1"), "nope");
    EXPECT_EQ(tokenizer.piece(0), "\u2581a");
    EXPECT_EQ(tokenizer.piece(-3), "neg");
    const std::string seven = tokenizer.rawToken(7).value_or("");
    EXPECT_TRUE(seven == "b" || seven == "c") << seven;
    EXPECT_FALSE(tokenizer.piece(1));
    EXPECT_EQ(tokenizer.idToToken().size(), 3u);  // 0, -3, 7 (two keys name 7)
    std::filesystem::remove(path);
}

TEST(Tokenizer, RefusesUnreadableOrMalformedFiles) {
    EXPECT_THROW(Tokenizer(std::filesystem::path("/nonexistent/vocab.json")), std::filesystem::filesystem_error);
    const auto notJson = writeVocab("bad.json", "{\"0\": ");
    EXPECT_THROW(Tokenizer{notJson}, nlohmann::json::parse_error);
    const auto array = writeVocab("array.json", R"(["a", "b"])");
    EXPECT_THROW(Tokenizer{array}, std::runtime_error);
    const auto numbers = writeVocab("numbers.json", R"({"0": 5})");
    EXPECT_THROW(Tokenizer{numbers}, std::runtime_error);
    for (const auto& p : {notJson, array, numbers}) std::filesystem::remove(p);
}

TEST(Tokenizer, DecodeRule) {
    const Tokenizer tokenizer(std::map<std::string, std::string>{
        {"1", "\u2581he"}, {"2", "llo"}, {"3", "\u2581world"}, {"4", "\u3000"}, {"5", "\t"}, {"6", "\n"}, {"7", "\u2581\u2581"}});
    struct Case {
        std::vector<int> ids;
        std::string text;
    };
    const Case cases[] = {
        {{}, ""},
        {{40, 41}, ""},                      // no piece for any id
        {{1, 2, 3}, "hello world"},
        {{2, 3}, "llo world"},               // no marker on the first piece
        {{1, 99, 3}, "he world"},            // unknown ids are skipped
        {{4, 5, 1, 4}, "he"},                // ideographic space and tab are trimmed
        {{6, 1, 6}, "\n he\n"},              // line breaks are not
        {{1, 7, 3}, "he   world"},           // interior runs stay
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tokenizer.decode(c.ids), c.text);
        EXPECT_EQ(StreamingAsrUtils::decodeTokens(c.ids, tokenizer), c.text);
    }
}

TEST(StreamingAsrUtils, ProcessRemainingAudioPadsOneChunk) {
    std::vector<float> samples(100, 0.5f);
    std::vector<float> handed;
    EXPECT_TRUE(StreamingAsrUtils::processRemainingAudio(samples, 2560, [&](std::span<const float> c) { handed.assign(c.begin(), c.end()); }));
    ASSERT_EQ(handed.size(), 2560u);
    EXPECT_EQ(handed[99], 0.5f);
    EXPECT_EQ(handed[100], 0.0f);
    EXPECT_EQ(handed[2559], 0.0f);
    EXPECT_TRUE(samples.empty());

    int calls = 0;
    EXPECT_FALSE(StreamingAsrUtils::processRemainingAudio(samples, 2560, [&](std::span<const float>) { ++calls; }));
    EXPECT_EQ(calls, 0);

    // More than one chunk: only the first goes, the rest is dropped.
    samples.assign(3000, 1.0f);
    EXPECT_TRUE(StreamingAsrUtils::processRemainingAudio(samples, 2560, [&](std::span<const float> c) { calls += static_cast<int>(c.size()); }));
    EXPECT_EQ(calls, 2560);
    EXPECT_TRUE(samples.empty());

    // A failing handler keeps the padded samples.
    samples.assign(10, 1.0f);
    EXPECT_THROW(StreamingAsrUtils::processRemainingAudio(samples, 64, [](std::span<const float>) { throw std::runtime_error("no"); }),
                 std::runtime_error);
    EXPECT_EQ(samples.size(), 64u);

    std::vector<int> tokens{1, 2};
    int chunks = 5;
    StreamingAsrUtils::resetSharedState(samples, tokens, chunks);
    EXPECT_TRUE(samples.empty());
    EXPECT_TRUE(tokens.empty());
    EXPECT_EQ(chunks, 0);
}

TEST(StreamingAsrUtils, LongestCommonSubsequence) {
    const auto equal = [](char a, char b) { return a == b; };
    struct Case {
        std::string a, b;
        std::vector<SequenceMatch> expected;
    };
    const Case cases[] = {
        {"abcd", "abcd", {{0, 0, 1}, {1, 1, 1}, {2, 2, 1}, {3, 3, 1}}},
        {"xy", "yx", {{1, 0, 1}}},
        {"abc", "xyz", {}},
        {"axbyc", "abc", {{0, 0, 1}, {2, 1, 1}, {4, 2, 1}}},
        {"ab", "", {}},
    };
    for (const auto& c : cases) {
        const std::vector<char> a(c.a.begin(), c.a.end()), b(c.b.begin(), c.b.end());
        EXPECT_EQ(StreamingAsrUtils::longestCommonSubsequence(a, b, equal), c.expected) << c.a << " / " << c.b;
    }
    // The predicate is asked m x n times for the table plus once per walk-back step.
    int asked = 0;
    const std::vector<int> a{1, 2, 3}, b{1, 2, 3};
    StreamingAsrUtils::longestCommonSubsequence(a, b, [&](int x, int y) {
        ++asked;
        return x == y;
    });
    EXPECT_EQ(asked, 9 + 3);
}

} // namespace
} // namespace brannowick

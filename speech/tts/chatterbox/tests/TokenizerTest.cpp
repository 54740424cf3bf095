#include "speech/tts/chatterbox/ChatterboxError.h"
#include "speech/tts/chatterbox/ChatterboxNanoTokenizer.h"
#include "speech/tts/chatterbox/ChatterboxTokenizer.h"

#include "speech/tts/testing/ModelFileWriters.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace brannowick;
using namespace brannowick::testing;

namespace {
template <class F>
std::string malformed(F f) {
    try {
        f();
    } catch (const ChatterboxError& e) {
        EXPECT_EQ(e.kind(), ChatterboxError::Kind::malformedAsset);
        return e.detail();
    }
    return "ok";
}
} // namespace

TEST(ChatterboxNanoTokenizer, PrepareText) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", "You need to add some text for me to talk."},
        {"hello   world", "Hello world."},
        {"Hi!", "Hi!"},
        {"wait\u2026", "Wait,"},
        {"  hello", "hello."},
        {"    ", ""},
        {"a , b", "A, b."},
        {"\u201Cquote\u201D \u2014 it\u2019s", "\"quote\" - it's."},
        {"time: now", "Time, now."},
    };
    for (const auto& c : cases) EXPECT_EQ(ChatterboxNanoTokenizer::prepareText(c.in), c.out) << c.in;
}

TEST(ChatterboxNanoTokenizer, ByteTableAndMerges) {
    const auto& table = ChatterboxNanoTokenizer::bytesToUnicode();
    EXPECT_EQ(table[32], "\u0120");
    EXPECT_EQ(table[10], "\u010A");
    EXPECT_EQ(table[65], "A");
    EXPECT_EQ(table[173], "\u0143");
    EXPECT_EQ(ChatterboxNanoTokenizer::byteEncode(" w"), (std::vector<std::string>{"\u0120", "w"}));
    EXPECT_TRUE(ChatterboxNanoTokenizer::byteEncode("").empty());

    auto one = ChatterboxNanoTokenizer::fromContents("{}", mergesText({{"a", "b"}}), "{}");
    EXPECT_EQ(one.applyMerges({"a", "b", "a", "b"}), (std::vector<std::string>{"ab", "ab"}));
    auto two = ChatterboxNanoTokenizer::fromContents("{}", mergesText({{"a", "b"}, {"ab", "ab"}}), "{}");
    EXPECT_EQ(two.applyMerges({"a", "b", "a", "b"}), (std::vector<std::string>{"abab"}));
    EXPECT_EQ(readMergeLines("#c\n\na b\nc d\n").at("a b"), 0);
}

TEST(ChatterboxNanoTokenizer, EncodesWithAddedTokensAndDropsUnknownSymbols) {
    const auto vocab = idObjectJson({{"H", 0}, {"e", 1}, {"l", 2}, {"o", 3}, {"He", 4}, {"ll", 5}, {"Hello", 6},
                                     {"\u0120", 7}, {"w", 8}, {"\u0120w", 9}, {"h", 10}, {"a", 11}, {"ha", 12}, {"Hell", 13}});
    const auto merges = mergesText({{"H", "e"}, {"l", "l"}, {"He", "ll"}, {"Hell", "o"}, {"\u0120", "w"}, {"h", "a"}});
    const auto added = idObjectJson({{"[la", 100}, {"[laugh]", 101}, {"", 102}});
    const auto t = ChatterboxNanoTokenizer::fromContents(vocab, merges, added);
    // «Hello world»: «Hello» and « world»; r and d are not in the vocabulary and drop out.
    EXPECT_EQ(t.encode("Hello world"), (std::vector<int64_t>{6, 9, 3, 2}));
    EXPECT_EQ(t.encode("ha[laugh]ha"), (std::vector<int64_t>{12, 101, 12}));
    EXPECT_EQ(t.encode("[la"), (std::vector<int64_t>{100}));
    EXPECT_TRUE(t.encode("").empty());

    EXPECT_EQ(malformed([&] { t.validateIds(14); }), "added-token id 101 for '[laugh]' outside 0..<14");
    const auto small = ChatterboxNanoTokenizer::fromContents(idObjectJson({{"a", 0}, {"b", 3}}), "", "{}");
    EXPECT_EQ(malformed([&] { small.validateIds(3); }), "vocab id 3 for 'b' outside 0..<3");
    EXPECT_EQ(malformed([&] { small.validateIds(4); }), "ok");
}

TEST(ChatterboxNanoTokenizer, FileFaults) {
    EXPECT_EQ(malformed([] { ChatterboxNanoTokenizer::fromContents("[]", "", "{}"); }), "vocab.json: not an object");
    EXPECT_EQ(malformed([] { ChatterboxNanoTokenizer::fromContents(R"({"a": "1"})", "", "{}"); }),
              "vocab.json: non-integer id for 'a'");
    EXPECT_EQ(malformed([] { ChatterboxNanoTokenizer::fromContents("{}", "", R"({"x": 1.5})"); }),
              "added_tokens.json: non-integer id for 'x'");
    EXPECT_THROW(ChatterboxNanoTokenizer::fromContents("{", "", "{}"), nlohmann::json::exception);
}

TEST(ChatterboxTokenizer, PrepareText) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"hello; world...", "Hello,  world,"},
        {"a - b", "A, b."},
        {"\u4f60\u597d\u3002", "\u4f60\u597d\u3002"},
        {"   ", "."},
        {"", "You need to add some text for me to talk."},
        {"\u00e9t\u00e9", "\u00c9t\u00e9."},
    };
    for (const auto& c : cases) EXPECT_EQ(ChatterboxTokenizer::prepareText(c.in), c.out) << c.in;
}

TEST(ChatterboxTokenizer, EncodesWithTagSpacesMergesAndUnknowns) {
    const auto json = tokenizerJson({{"[UNK]", 1}, {"h", 2}, {"i", 3}, {"hi", 4}, {"t", 5}, {"e", 7}, {"r", 8},
                                     {"the", 9}, {"c", 10}, {"a", 11}, {"f", 12}},
                                    {{"h", "i"}, {"t", "h"}, {"th", "e"}},
                                    {{"[en]", 20}, {"[SPACE]", 21}, {"x", 22}});
    const auto t = ChatterboxTokenizer::fromJson(json);
    // «[en]hi[SPACE]there»: th+e merge, then r and e.
    EXPECT_EQ(t.encode("Hi there", "EN"), (std::vector<int64_t>{20, 4, 21, 9, 8, 7}));
    // «café»: the accent is its own symbol, unknown here.
    EXPECT_EQ(t.encode("Caf\u00e9", "en"), (std::vector<int64_t>{20, 10, 11, 12, 7, 1}));
    // A tab gives no id; an added token that does not begin with "[" never matches.
    EXPECT_EQ(t.encode("a\tx", "en"), (std::vector<int64_t>{20, 11, 1}));
    EXPECT_EQ(malformed([&] { t.validateIds(22); }), "tokenizer added-token id 22 for 'x' outside 0..<22");
    EXPECT_EQ(malformed([&] { t.validateIds(23); }), "ok");
}

TEST(ChatterboxTokenizer, FileFaultsAndOptionalMembers) {
    EXPECT_EQ(malformed([] { ChatterboxTokenizer::fromJson("[]"); }), "tokenizer json missing model.vocab");
    EXPECT_EQ(malformed([] { ChatterboxTokenizer::fromJson(R"({"model": {}})"); }), "tokenizer json missing model.vocab");
    EXPECT_EQ(malformed([] { ChatterboxTokenizer::fromJson(R"({"model": {"vocab": {"a": true}}})"); }),
              "tokenizer json: non-integer id for vocab entry 'a'");
    EXPECT_EQ(malformed([] { ChatterboxTokenizer::fromJson(R"({"model": {"vocab": {}}, "added_tokens": [{"content": "x"}]})"); }),
              "tokenizer json: malformed added_tokens entry");
    // No "added_tokens", no "[UNK]": unkId is 1 and must index the table.
    const auto bare = ChatterboxTokenizer::fromJson(R"({"model": {"vocab": {"a": 0}}})");
    EXPECT_EQ(bare.unkId(), 1);
    EXPECT_EQ(bare.encode("b", "en").back(), 1);
    EXPECT_EQ(malformed([&] { bare.validateIds(1); }), "tokenizer [UNK] id 1 out of range");
    // Merges mixing strings and pairs; a three-string element uses up a rank.
    const auto mixed = ChatterboxTokenizer::fromJson(
        R"({"model": {"vocab": {"a": 0, "b": 1, "c": 2, "ab": 3, "bc": 4, "[UNK]": 5}, "merges": [["x", "y", "z"], "b c", ["a", "b"]]}})");
    EXPECT_EQ(mixed.encode("abc", "en"), (std::vector<int64_t>{5, 5, 5, 5, 0, 4}));
}

#include "speech/tts/text/SentencePieceTokenizer.h"

#include "speech/tts/testing/ModelFileWriters.h"

#include <gtest/gtest.h>

using namespace brannowick;
using brannowick::testing::protoVarint;
using brannowick::testing::sentencePieceModel;
using TokenizerModelProto::ParseError;
using TokenizerModelProto::ParseFailure;
using namespace std::string_literals;

namespace {
ParseError errorOf(const std::string& bytes) {
    try {
        SentencePieceTokenizer t(bytes);
    } catch (const ParseFailure& e) {
        return e.error();
    }
    ADD_FAILURE() << "parsed";
    return ParseError::invalidData;
}
std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}
} // namespace

TEST(TokenizerModelProto, Varints) {
    struct Case {
        std::string bytes;
        uint64_t value;
        std::size_t consumed;
    } cases[] = {
        {bytes({0x00}), 0, 1},
        {bytes({0x96, 0x01}), 150, 2},
        {protoVarint(UINT64_MAX), UINT64_MAX, 10},
        // The tenth byte gives only bit 63.
        {bytes({0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x7F}), uint64_t{1} << 63, 10},
    };
    for (const auto& c : cases) {
        std::size_t position = 0;
        EXPECT_EQ(TokenizerModelProto::readVarint(c.bytes, c.bytes.size(), position), c.value);
        EXPECT_EQ(position, c.consumed);
    }
    std::size_t position = 0;
    const std::string tooLong = bytes({0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01});
    try {
        TokenizerModelProto::readVarint(tooLong, tooLong.size(), position);
        ADD_FAILURE();
    } catch (const ParseFailure& e) {
        EXPECT_EQ(e.error(), ParseError::invalidData);
    }
    position = 0;
    const std::string cut = bytes({0x80, 0x80});
    EXPECT_THROW(TokenizerModelProto::readVarint(cut, cut.size(), position), ParseFailure);
    EXPECT_EQ(position, 2u);
}

TEST(TokenizerModelProto, ModelsAndErrors) {
    EXPECT_TRUE(SentencePieceTokenizer("").pieces().empty());
    SentencePieceTokenizer noScores(sentencePieceModel({{"a", std::nullopt}, {"b", std::nullopt}}));
    EXPECT_EQ(noScores.pieces(), (std::vector<TokenizerModelProto::Piece>{{"a", 0}, {"b", 0}}));
    EXPECT_EQ(noScores.unknownScore(), -10.0f);
    SentencePieceTokenizer scored(sentencePieceModel({{"a", 0.5f}, {"b", -3.25f}, {"c", -8.0f}}));
    EXPECT_EQ(scored.unknownScore(), -18.0f);
    EXPECT_EQ(SentencePieceTokenizer(sentencePieceModel({{"a", 2.0f}})).unknownScore(), -10.0f);

    // Last occurrence of a field counts; unknown fields and wire types 0, 1 and 5 are skipped.
    const std::string piece = "\x0A\x01x" "\x0A\x01y" "\x15\x00\x00\x80\x3F"s "\x20\x05" "\x29" + std::string(8, '\0');
    const std::string model = "\x08\x01" "\x0A" + protoVarint(piece.size()) + piece + "\x15\x00\x00\x00\x00"s;
    SentencePieceTokenizer t(model);
    EXPECT_EQ(t.pieces(), (std::vector<TokenizerModelProto::Piece>{{"y", 1.0f}}));

    EXPECT_EQ(errorOf("\x0A\x03\x0A\x01\xFF"), ParseError::invalidUtf8);
    EXPECT_EQ(errorOf("\x0A\x05\x0A\x01"), ParseError::unexpectedEnd);            // past the file
    EXPECT_EQ(errorOf("\x0A\x02\x0A\x05" "abcde"), ParseError::unexpectedEnd);  // past the piece message
    EXPECT_EQ(errorOf("\x0A\x03\x15\x00\x00"s), ParseError::unexpectedEnd);      // score cut short
    EXPECT_EQ(errorOf("\x0B"), ParseError::invalidData);                        // wire type 3
    EXPECT_EQ(errorOf("\x0F"), ParseError::invalidData);                        // wire type 7
    EXPECT_EQ(errorOf("\x09\x00"s), ParseError::unexpectedEnd);                  // fixed64 cut short
    EXPECT_EQ(errorOf("\x0A" + protoVarint(uint64_t{1} << 63)), ParseError::invalidData);
    EXPECT_EQ(errorOf("\x0A" + protoVarint(UINT64_MAX - 3)), ParseError::invalidData);
    EXPECT_EQ(errorOf("\x0A" + protoVarint((uint64_t{1} << 63) - 1)), ParseError::unexpectedEnd);
}

TEST(SentencePieceTokenizer, Encoding) {
    // ids:               0        1    2    3         4     5           6          7
    SentencePieceTokenizer t(sentencePieceModel({{"\u2581", -1}, {"a", -1}, {"b", -1}, {"\u2581a", -1.5f},
                                                 {"ab", -1.5f}, {"\u00e9", -1}, {"<0xE2>", -5}, {"<0x82>", -5}}));
    EXPECT_TRUE(t.encode("").empty());
    EXPECT_EQ(t.encode(" "), (std::vector<int>{0, 0}));
    EXPECT_EQ(t.encode("a b"), (std::vector<int>{3, 0, 2}));  // ▁a ▁ b
    EXPECT_EQ(t.encode("ab"), (std::vector<int>{0, 4}));
    // A decomposed é matches the precomposed piece once two scalars are tried.
    EXPECT_EQ(t.encode("e\u0301"), (std::vector<int>{0, 5}));
    // U+20AC (E2 82 AC) lacks a byte piece for AC: dropped. U+2082 (E2 82 82) is spelled by bytes.
    EXPECT_EQ(t.encode("\u20AC"), (std::vector<int>{0}));
    EXPECT_EQ(t.encode("\u2082"), (std::vector<int>{0, 6, 7, 7}));
    EXPECT_EQ(t.pieceId("\u00e9"), 5);
    EXPECT_EQ(t.maxPieceLength(), 6u);
}

TEST(SentencePieceTokenizer, DuplicatesAndTies) {
    // The later of two equal (or canonically equivalent) texts owns the id.
    SentencePieceTokenizer dup(sentencePieceModel({{"\u2581", 0}, {"\u00e9", -1}, {"e\u0301", -1}}));
    EXPECT_EQ(dup.encode("\u00e9"), (std::vector<int>{0, 2}));
    // Equal totals: the segmentation whose last piece starts earliest wins.
    SentencePieceTokenizer tie(sentencePieceModel({{"\u2581", -1}, {"x", -1}, {"y", -1}, {"xy", -2}}));
    EXPECT_EQ(tie.encode("xy"), (std::vector<int>{0, 3}));
}

TEST(SentencePieceTokenizer, EmptyVocabularyRefusesText) {
    SentencePieceTokenizer empty(sentencePieceModel({{"", 0}}));
    EXPECT_TRUE(empty.encode("").empty());
    EXPECT_THROW(empty.encode("a"), std::invalid_argument);
}

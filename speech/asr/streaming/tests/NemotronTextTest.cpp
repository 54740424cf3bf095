// The multilingual tokenizer's tag handling and the vocabulary bias: term
// forms, piece forms, the trie walk over the emitted tail.
#include "speech/asr/streaming/NemotronMultilingualTokenizer.h"
#include "speech/asr/streaming/NemotronVocabularyBias.h"

#include <gtest/gtest.h>

namespace brannowick {
namespace {

NemotronMultilingualTokenizer multilingual() {
    return NemotronMultilingualTokenizer(
        Tokenizer(std::map<std::string, std::string>{
            {"5", "<en>"}, {"6", "<fr>"}, {"8", "<de>"}, {"10", "\u2581hello"}, {"11", "\u2581world"}, {"12", "\u2581a"}, {"13", "\u2581\u2581b"}}),
        {5, 6, 7});
}

TEST(NemotronMultilingualTokenizer, DecodeLeavesTagsOut) {
    const auto tokenizer = multilingual();
    struct Case {
        std::vector<int> ids;
        NemotronMultilingualDecoded expected;
    };
    const Case cases[] = {
        {{5, 10, 11, 6}, {"hello world", "en"}},
        {{10, 11}, {"hello world", std::nullopt}},
        {{12, 13}, {"a b", std::nullopt}},
        {{7, 10}, {"hello", std::nullopt}},  // a tag id without a piece detects nothing
        {{7, 6, 5}, {"", "fr"}},
        {{8, 10}, {"<de> hello", std::nullopt}},  // a bracketed piece that is not a tag id stays
        {{}, {"", std::nullopt}},
    };
    for (const auto& c : cases) EXPECT_EQ(tokenizer.decode(c.ids), c.expected);
}

TEST(NemotronMultilingualTokenizer, TagsOfCodes) {
    const auto tokenizer = multilingual();
    EXPECT_EQ(tokenizer.languageTagTokenId("en"), 5);
    EXPECT_EQ(tokenizer.languageTagTokenId("fr"), 6);
    EXPECT_FALSE(tokenizer.languageTagTokenId("EN"));
    EXPECT_FALSE(tokenizer.languageTagTokenId("de"));  // in the vocabulary, not a tag id
    EXPECT_EQ(tokenizer.piece(10), "\u2581hello");
    EXPECT_EQ(NemotronMultilingualTokenizer::stripLanguageTag("<en>"), "en");
    EXPECT_EQ(NemotronMultilingualTokenizer::stripLanguageTag("hello"), "hello");
    EXPECT_EQ(NemotronMultilingualTokenizer::stripLanguageTag("<>"), "");
    EXPECT_EQ(NemotronMultilingualTokenizer::stripLanguageTag("<"), "<");
}

CustomVocabularyTerm term(std::string text, std::optional<float> weight = std::nullopt, std::vector<std::string> aliases = {}) {
    CustomVocabularyTerm t;
    t.text = std::move(text);
    t.weight = weight;
    if (!aliases.empty()) t.aliases = std::move(aliases);
    return t;
}

TEST(NemotronVocabularyBias, TermFormsAndBoosts) {
    EXPECT_FLOAT_EQ(NemotronVocabularyBias::termBoost(term("abc", 10.0f), 4.5f), 4.5f);
    EXPECT_FLOAT_EQ(NemotronVocabularyBias::termBoost(term("abc", 2.0f), 4.5f), 2.0f);
    EXPECT_FLOAT_EQ(NemotronVocabularyBias::termBoost(term("abc"), 4.5f), 4.5f);
    EXPECT_TRUE(NemotronVocabularyBias::termForms(term("abc", 0.0f), 4.5f).empty());
    EXPECT_TRUE(NemotronVocabularyBias::termForms(term("abc", -1.0f), 4.5f).empty());
    EXPECT_EQ(NemotronVocabularyBias::termForms(term("AI", std::nullopt, {"A I", "東京", "ok!", "a\tb c"}), 4.5f),
              (std::vector<std::string>{"東京", "ok!", "a\tb c"}));
    EXPECT_TRUE(NemotronVocabularyBias::containsCJK("x\u30A2"));
    EXPECT_TRUE(NemotronVocabularyBias::containsCJK("\uD55C"));
    EXPECT_FALSE(NemotronVocabularyBias::containsCJK("caf\u00e9"));
    // Nothing usable: no bias.
    EXPECT_EQ(NemotronVocabularyBias::make({term("AI"), term("xyz", 0.0f)}, {{1, "\u2581ai"}}, 4.5f), nullptr);
}

TEST(NemotronVocabularyBias, PieceForms) {
    EXPECT_EQ(NemotronVocabularyBias::pieceForm("Hello World"), U"\u2581hello\u2581world");
    EXPECT_EQ(NemotronVocabularyBias::pieceForm("Cafe\u0301"), U"\u2581caf\u00e9");  // composed
    EXPECT_EQ(NemotronVocabularyBias::pieceForm("東京 タワー"), U"東京タワー");
    EXPECT_EQ(NemotronVocabularyBias::pieceForm("  two  spaces "), U"\u2581two\u2581spaces");
}

TEST(NemotronVocabularyBias, KubernetesWalk) {
    const Vocabulary vocabulary{{1, "\u2581kub"}, {2, "er"}, {3, "net"}, {4, "es"}, {5, "\u2581k"}, {6, "<en>"}, {7, "\u2581other"}};
    auto bias = NemotronVocabularyBias::make({term("Kubernetes")}, vocabulary, 4.5f);
    ASSERT_NE(bias, nullptr);
    EXPECT_EQ(bias->tailCap(), 11u);
    using C = NemotronVocabularyBias::Candidate;
    EXPECT_EQ(bias->currentCandidates(), (std::vector<C>{{1, 4.5f}}));
    bias->appendToken(1);
    EXPECT_EQ(bias->currentCandidates(), (std::vector<C>{{1, 4.5f}, {2, 4.5f}}));
    bias->appendToken(2);
    EXPECT_EQ(bias->currentCandidates(), (std::vector<C>{{1, 4.5f}, {3, 4.5f}}));
    // A language tag changes neither the tail nor the cached list.
    const auto* before = &bias->currentCandidates();
    bias->appendToken(6);
    bias->appendToken(999);
    EXPECT_EQ(&bias->currentCandidates(), before);
    EXPECT_EQ(bias->tail(), U"\u2581kuber");
    // Another word breaks the match; reset forgets the tail.
    bias->appendToken(7);
    EXPECT_EQ(bias->currentCandidates(), (std::vector<C>{{1, 4.5f}}));
    bias->reset();
    EXPECT_TRUE(bias->tail().empty());
}

TEST(NemotronVocabularyBias, SharedPiecesAndTheLargestBoost) {
    using C = NemotronVocabularyBias::Candidate;
    // "▁hel" begins both terms: it keeps the larger boost.
    auto both = NemotronVocabularyBias::make({term("hello", 2.0f), term("Hello there", 5.0f)}, {{3, "\u2581hel"}}, 4.5f);
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->currentCandidates(), (std::vector<C>{{3, 5.0f}}));
    // "Hello" and "hello" normalise alike: both continue "▁x" + "hello".
    auto shared = NemotronVocabularyBias::make({term("xhello")}, {{1, "Hello"}, {2, "hello"}, {3, "\u2581x"}}, 4.5f);
    ASSERT_NE(shared, nullptr);
    EXPECT_TRUE(shared->currentCandidates().empty());  // "▁x" alone is one letter
    shared->appendToken(3);
    EXPECT_EQ(shared->currentCandidates(), (std::vector<C>{{1, 4.5f}, {2, 4.5f}}));
}

TEST(NemotronVocabularyBias, TailIsCappedAtTheLongestForm) {
    Vocabulary vocabulary{{1, "a"}};
    auto bias = NemotronVocabularyBias::make({term("abcdefghijk")}, vocabulary, 4.5f);  // ▁ + 11 = 12 scalars
    ASSERT_NE(bias, nullptr);
    EXPECT_EQ(bias->tailCap(), 12u);
    for (int k = 0; k < 20; ++k) bias->appendToken(1);
    EXPECT_EQ(bias->tail(), std::u32string(12, U'a'));
}

TEST(NemotronVocabularyBias, LogSwitch) {
    struct Case {
        const char* value;
        bool on;
    };
    const Case cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"FALSE", false}, {"false", false}, {"1", true}, {"yes", true}};
    for (const auto& c : cases) EXPECT_EQ(NemotronVocabularyBias::biasLogSetting(c.value), c.on) << (c.value ? c.value : "unset");
}

} // namespace
} // namespace brannowick

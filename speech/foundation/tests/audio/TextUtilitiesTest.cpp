#include "speech/foundation/ASRConstants.h"
#include "speech/foundation/StringUtils.h"
#include "speech/foundation/TokenLanguageFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace brannowick;

TEST(ASRConstants, FramesAndMinimumSamples) {
    const std::pair<int64_t, int> frames[] = {{0, 0}, {1, 1}, {1280, 1}, {1281, 2}, {240000, 188}};
    for (auto [samples, expected] : frames) EXPECT_EQ(ASRConstants::calculateEncoderFrames(samples), expected) << samples;
    EXPECT_EQ(ASRConstants::minimumSamples(16000), 4800);
    EXPECT_EQ(ASRConstants::minimumSamples(44100), 13230);
}

TEST(ASRConstants, PunctuationIdsDropOneLeadingMarkerOnly) {
    const std::map<int, std::string> vocab{
        {5, "\u2581."}, {6, "?"}, {7, " !"}, {8, "\u3002"}, {9, "\u2581"}, {10, "a."},
        {11, "\u2581\u2581."}, {12, ".."}, {13, ". "}, {14, "\uFF1F"}, {15, "\uFF01"}, {16, ".\""},
    };
    EXPECT_EQ(ASRConstants::punctuationTokenIds(vocab), (std::set<int>{5, 6, 7, 8, 14, 15}));
    EXPECT_TRUE(ASRConstants::punctuationTokenIds({}).empty());
}

TEST(TokenLanguageFilter, PicksTheBestCandidateOfTheScript) {
    const std::map<int, std::string> vocab{
        {5, "\u2581\u043F\u0440\u0438"}, {9, "\u2581the"}, {3, "\u2581"}, {4, "\u2581\u03B1"}, {8, "x"}};
    struct Case { std::vector<int> ids; std::vector<float> logits; Script script; std::optional<int> id; float p; };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {{5, 9}, {3.0f, 1.0f}, Script::latin, 9, float(std::exp(-2.0) / (1 + std::exp(-2.0)))},
        {{5, 9}, {3.0f, 1.0f}, Script::cyrillic, 5, float(1 / (1 + std::exp(-2.0)))},
        {{9, 3}, {0.0f, 1.0f}, Script::cyrillic, 3, float(std::exp(1.0) / (1 + std::exp(1.0)))},  // marker alone fits all
        {{8, 9}, {2.0f, 2.0f}, Script::latin, 8, 0.5f},                                            // tie: first wins
        {{4, 9, 5, 8}, {1.0f, 0.0f, 0.0f}, Script::greek, 4, float(std::exp(1.0) / (std::exp(1.0) + 2))},  // 3 positions
        {{9, 5}, {inf, 0.0f}, Script::latin, 9, 0.0f},
        {{42, 43}, {1.0f, 2.0f}, Script::latin, std::nullopt, 0},
        {{}, {}, Script::latin, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        auto r = TokenLanguageFilter::selectToken(c.ids, c.logits, vocab, c.script);
        ASSERT_EQ(r.has_value(), c.id.has_value());
        if (!r) continue;
        EXPECT_EQ(r->first, *c.id);
        EXPECT_NEAR(r->second, c.p, 1e-5f);
    }
    const std::vector<int> ids{9};
    const std::vector<float> logits{1.0f};
    EXPECT_FALSE(TokenLanguageFilter::selectToken(ids, logits, {}, Script::latin));
}

TEST(TokenLanguageFilter, ScriptRanges) {
    EXPECT_FALSE(TokenLanguageFilter::containsNonLatin("Stra\u00DFe caf\u00E9 \u1E9E"));
    EXPECT_TRUE(TokenLanguageFilter::containsNonLatin("\u043F"));
    EXPECT_FALSE(TokenLanguageFilter::containsNonCyrillic("\u043F\u0440\u0438\u0432\u0435\u0442, 42!"));
    EXPECT_TRUE(TokenLanguageFilter::containsNonCyrillic("a"));
    EXPECT_FALSE(TokenLanguageFilter::containsNonGreek("\u03B1\u1F00 1"));
    EXPECT_TRUE(TokenLanguageFilter::containsNonGreek("z"));
    EXPECT_TRUE(TokenLanguageFilter::containsNonLatin("\xC3"));  // broken UTF-8
}

TEST(StringUtils, LevenshteinOverGraphemesWithCanonicalEquivalence) {
    struct Case { const char* a; const char* b; int d; };
    const Case cases[] = {
        {"", "abc", 3}, {"abc", "", 3}, {"kitten", "mitten", 1}, {"kitten", "sitting", 3},
        {"\u00E9", "e\u0301", 0}, {"\u00E9t\u00E9", "ete", 2},
        {"\U0001F44D\U0001F3FD", "\U0001F44D", 1},  // one emoji cluster replaced by another
    };
    for (const auto& c : cases) EXPECT_EQ(StringUtils::levenshteinDistance(std::string_view(c.a), std::string_view(c.b)), c.d) << c.a << "|" << c.b;
    EXPECT_EQ(StringUtils::levenshteinDistance(std::vector<int>{1, 2, 3}, std::vector<int>{1, 3}), 1);
}

#include "speech/tts/chatterbox/ChatterboxAlignmentAnalyzer.h"

#include <gtest/gtest.h>

using namespace brannowick;

namespace {
constexpr int64_t kEos = 9;

// A row over textStart + S keys with weight 1 at text column `column`.
std::vector<float> rowAt(int64_t textStart, int64_t S, int64_t column) {
    std::vector<float> r(static_cast<std::size_t>(textStart + S), 0.0f);
    r[static_cast<std::size_t>(textStart + column)] = 1.0f;
    return r;
}
} // namespace

TEST(ChatterboxAlignmentAnalyzer, FirstStepMasksAllButTheFirstColumnAndSuppressesTheStop) {
    ChatterboxAlignmentAnalyzer a(2, 12, kEos);  // S = 10
    std::vector<float> scores(10, 1.0f);
    a.step(scores, {rowAt(2, 10, 5), rowAt(2, 10, 7)}, 6561);
    EXPECT_EQ(a.textPosition(), 0);
    EXPECT_EQ(a.alignment().size(), 2u);
    EXPECT_EQ(scores[kEos], -32768.0f);
    EXPECT_FALSE(a.complete());
}

TEST(ChatterboxAlignmentAnalyzer, PositionJumps) {
    struct Case {
        int64_t from, to, expected;
    } cases[] = {{0, 7, 0}, {0, 6, 6}, {6, 3, 3}, {6, 2, 6}};
    for (const auto& c : cases) {
        ChatterboxAlignmentAnalyzer a(0, 20, kEos);
        std::vector<float> scores(10, 0.0f);
        // Move the frame position past the columns used so the mask keeps them.
        for (int k = 0; k < 10; ++k) a.step(scores, {rowAt(0, 20, std::min<int64_t>(k, c.from))}, std::nullopt);
        // Walk to `from` within the accepted jumps.
        a.step(scores, {rowAt(0, 20, c.from)}, std::nullopt);
        ASSERT_EQ(a.textPosition(), c.from);
        a.step(scores, {rowAt(0, 20, c.to)}, std::nullopt);
        EXPECT_EQ(a.textPosition(), c.expected) << c.from << " -> " << c.to;
    }
}

TEST(ChatterboxAlignmentAnalyzer, LongTailForcesTheStopFromTheStepAfterCompletion) {
    ChatterboxAlignmentAnalyzer a(0, 8, kEos);  // S = 8: complete at position 5
    std::vector<float> scores(10, 0.0f);
    int64_t column = 0;
    for (int k = 0; k < 8; ++k) a.step(scores, {rowAt(0, 8, column = std::min<int64_t>(k, 7))}, std::nullopt);
    ASSERT_TRUE(a.complete());
    // Five frames on the last column after the completing step force the stop.
    int forcedAt = -1;
    for (int k = 0; k < 8 && forcedAt < 0; ++k) {
        std::vector<float> s(10, 0.0f);
        a.step(s, {rowAt(0, 8, 7)}, std::nullopt);
        if (s[kEos] == 32768.0f && s[0] == -32768.0f) forcedAt = k;
    }
    EXPECT_GE(forcedAt, 0);
    (void)column;
}

TEST(ChatterboxAlignmentAnalyzer, RepeatedTokensForceTheStopEvenBeforeCompletion) {
    ChatterboxAlignmentAnalyzer a(0, 10, kEos);
    std::vector<float> scores(10, 0.0f);
    a.step(scores, {rowAt(0, 10, 0), rowAt(0, 10, 0)}, 6561);
    a.step(scores, {rowAt(0, 10, 0)}, 5);
    EXPECT_EQ(scores[kEos], -32768.0f);  // suppressed, not forced
    std::vector<float> again(10, 0.0f);
    a.step(again, {rowAt(0, 10, 0)}, 5);
    EXPECT_EQ(again[kEos], 32768.0f);
    EXPECT_EQ(again[0], -32768.0f);
}

TEST(ChatterboxAlignmentAnalyzer, ShortTextsAreNeverSuppressedAndRowsAreCutOrPadded) {
    ChatterboxAlignmentAnalyzer a(3, 8, kEos);  // S = 5
    std::vector<float> scores(10, 1.0f);
    a.step(scores, {std::vector<float>(20, 0.5f), std::vector<float>(5, 0.5f)}, std::nullopt);
    EXPECT_EQ(scores[kEos], 1.0f);
    ASSERT_EQ(a.alignment().size(), 2u);
    EXPECT_EQ(a.alignment()[0], (std::vector<float>{0.5f, 0, 0, 0, 0}));
    EXPECT_EQ(a.alignment()[1], (std::vector<float>{0.5f, 0, 0, 0, 0}));
}

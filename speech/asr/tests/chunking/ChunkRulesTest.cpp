// The rules of chunked transcription one by one: the seam merge, the
// repeated-word clean-up, the chunk planners, the geometry of independent
// chunk windows and the sequence alignment.
#include "speech/asr/SequenceAlignment.h"
#include "speech/asr/tests/chunking/ChunkTestSupport.h"

namespace brannowick::chunk_test {
namespace {

using Tokens = std::vector<ChunkToken>;

ChunkToken t(int id, int frame) { return {id, frame, 0.9f, 1}; }
std::vector<int> ids(const Tokens& tokens) { return chunkTokenIds(tokens); }

const Vocabulary kVocabulary{{1, "\xE2\x96\x81The"}, {2, "\xE2\x96\x81the"}, {3, "\xE2\x96\x81" "cat"}, {4, "s"},
                             {5, "\xE2\x96\x81sat"}, {6, ","},                  {7, "\xE2\x96\x81"},    {8, "\xE2\x96\x81on"},
                             {9, "\xE2\x96\x81mat"}, {10, "."},                 {11, "\xE2\x96\x81" "2nd"}, {12, "\xE2\x96\x81" "2ND"},
                             {13, " dog"},           {14, "\xE2\x96\x81,"}};

TEST(ChunkMerge, WordStartsAndLowerCaseIndexComeFromTheVocabulary) {
    EXPECT_FALSE(ChunkProcessor::wordStartTokenIds({}));
    EXPECT_EQ(*ChunkProcessor::wordStartTokenIds(kVocabulary), (std::set<int>{1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    // ▁The and ▁the map to the lower-case piece; 2nd / 2ND likewise.
    EXPECT_EQ(*ChunkProcessor::lowercasedPieceIndex(kVocabulary), (std::map<int, int>{{1, 2}, {2, 2}, {11, 11}, {12, 11}}));
    EXPECT_FALSE(ChunkProcessor::lowercasedPieceIndex({{1, "a"}, {2, "b"}}));
    EXPECT_FALSE(ChunkProcessor::pieceHasContent(""));
    EXPECT_FALSE(ChunkProcessor::pieceHasContent("\xE2\x96\x81,"));
    EXPECT_TRUE(ChunkProcessor::pieceHasContent("\xE2\x96\x81x"));
}

TEST(ChunkMerge, MergesOverlappingChunksAtTheSeam) {
    const auto starts = ChunkProcessor::wordStartTokenIds(kVocabulary);
    const auto lower = ChunkProcessor::lowercasedPieceIndex(kVocabulary);
    RecordingSource none({});
    const ChunkProcessor p(none, 0);
    struct Case {
        const char* name;
        Tokens left, right;
        bool useLower;
        std::vector<int> wanted;
    };
    const std::vector<Case> cases{
        {"left empty", {}, {t(3, 5)}, true, {3}},
        {"right empty", {t(3, 5)}, {}, true, {3}},
        {"left ends before right begins", {t(3, 9), t(5, 10)}, {t(8, 11), t(9, 12)}, true, {3, 5, 8, 9}},
        {"agreeing overlap kept once", {t(3, 90), t(5, 100), t(8, 110), t(9, 120)}, {t(5, 100), t(8, 110), t(9, 120), t(3, 130)}, true,
         {3, 5, 8, 9, 3}},
        {"case variants match with the index", {t(3, 90), t(1, 100), t(5, 110)}, {t(3, 90), t(2, 100), t(5, 110), t(8, 120)}, true,
         {3, 1, 5, 8}},
        {"case variants differ without it", {t(3, 90), t(1, 100), t(5, 110)}, {t(3, 90), t(2, 100), t(5, 110), t(8, 120)}, false,
         {3, 2, 5, 8}},
        {"the longer gap between matches wins", {t(3, 90), t(20, 95), t(21, 98), t(5, 110)},
         {t(3, 90), t(22, 94), t(23, 96), t(24, 98), t(5, 110)}, true, {3, 22, 23, 24, 5}},
        // One left token in the overlap: midpoint cut; left keeps its last
        // word (▁cat s) whole, right starts at its first word start after the midpoint.
        {"midpoint cut at word starts", {t(3, 70), t(4, 101)}, {t(8, 100), t(9, 103)}, true, {3, 4, 9}},
        // The same id 13 frames (1.04 s) apart is no match (tolerance 1 s).
        {"a second apart is no match", {t(8, 88), t(3, 100)}, {t(3, 87), t(9, 112)}, true, {8, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids(p.mergeChunkTokens(c.left, c.right, starts, c.useLower ? lower : std::nullopt)), c.wanted);
    }

}

TEST(ChunkMerge, AShortRunFallsBackToTheLongestCommonSubsequence) {
    // Ten overlap tokens on the left: runs shorter than five are ignored and
    // the alignment keeps every matched token once.
    RecordingSource none({});
    const ChunkProcessor p(none, 0);
    Tokens left, right;
    for (int k = 0; k < 10; ++k) left.push_back(t(100 + k, 200 + 2 * k));
    right = {t(100, 200), t(101, 202), t(150, 203), t(103, 206), t(151, 207), t(105, 210), t(106, 212), t(160, 230)};
    const Tokens merged = p.mergeChunkTokens(left, right, std::nullopt, std::nullopt);
    EXPECT_EQ(ids(merged), (std::vector<int>{100, 101, 102, 103, 104, 105, 106, 160}));
}

TEST(ChunkMerge, LongestCommonSubsequenceWalksBackFromTheEnd) {
    using SequenceAlignment::longestCommonSubsequence;
    const std::vector<int> a{1, 2, 3, 4}, b{2, 9, 4, 5};
    const auto m = longestCommonSubsequence(a, b, [](int x, int y) { return x == y; });
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0], (SequenceAlignment::SequenceMatch{1, 0, 1}));
    EXPECT_EQ(m[1], (SequenceAlignment::SequenceMatch{3, 2, 1}));
    EXPECT_TRUE(longestCommonSubsequence(a, std::vector<int>{7, 8}, [](int x, int y) { return x == y; }).empty());
}

TEST(ChunkCleanup, DropsCaseVariantRepeatsAtSeams) {
    RecordingSource none({});
    const ChunkProcessor p(none, 0);
    struct Case {
        const char* name;
        Tokens tokens;
        std::vector<int> wanted;
    };
    const std::vector<Case> cases{
        {"▁the then ▁The: the second goes", {t(2, 100), t(1, 110)}, {2}},
        {"▁The then ▁the: the first goes", {t(1, 100), t(2, 110)}, {2}},
        {"a sentence end keeps both", {t(2, 100), t(10, 101), t(1, 110)}, {2, 10, 1}},
        {"identical words stay", {t(2, 100), t(2, 110)}, {2, 2}},
        {"26 frames apart stay", {t(1, 100), t(2, 126)}, {1, 2}},
        {"25 frames apart go", {t(1, 100), t(2, 125)}, {2}},
        {"punctuation-only word breaks the comparison", {t(2, 100), t(14, 101), t(1, 102)}, {2, 14, 1}},
        {"digits are not letters", {t(11, 100), t(12, 101)}, {11, 12}},
        {"one token", {t(1, 100)}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids(p.assembleWords(c.tokens, kVocabulary)), c.wanted);
    }
    EXPECT_EQ(ids(p.assembleWords({t(2, 100), t(1, 110)}, {})), (std::vector<int>{2, 1}));
}

TEST(ChunkPlanning, GridAndQuietPointsOnSilenceAndSpeech) {
    // All zeros: every candidate is equally quiet, so each start moves to the
    // first candidate after the previous start; the speech never ends early.
    RecordingSource silent(std::vector<float>(700000, 0.0f));
    const ChunkProcessor quiet(silent, 700000);
    const int64_t stride = quiet.strideSamples(239360);
    EXPECT_EQ(stride, 207360);
    EXPECT_EQ(quiet.gridStarts(stride), (std::vector<ChunkProcessor::ChunkStartDecision>{{0, false}, {207360, false}, {414720, false},
                                                                                          {622080, false}}));
    EXPECT_EQ(quiet.quietPointStarts(239360, stride, true),
              (std::vector<ChunkProcessor::ChunkStartDecision>{{0, false}, {112 * 1280, false}, {274 * 1280, false}, {436 * 1280, false}}));
    EXPECT_EQ(quiet.speechEndSample(), 700000);
    // Every planner read lies inside the recording, 2560 samples at most.
    for (const auto& [start, count] : silent.reads()) {
        EXPECT_GE(start, 0);
        EXPECT_LE(start + count, 700000);
        EXPECT_LE(count, 2560);
    }

    // Loud speech with a near-silent frame pair 21 frames before the grid
    // point and speech right after it: the start moves there with a warm-up.
    // The chunk from there would end in a pause (frames 320-324), so the
    // grid point does not win back. 5 s of silence end the recording.
    std::vector<FrameSpec> script(600, fake::blank());
    script[140] = script[141] = fake::quiet();
    for (int f = 320; f < 325; ++f) script[static_cast<std::size_t>(f)] = fake::silence();
    for (int f = 538; f < 600; ++f) script[static_cast<std::size_t>(f)] = fake::silence();
    RecordingSource speech(fake::makeAudio(script));
    const ChunkProcessor talk(speech, speech.sampleCount());
    const auto starts = talk.quietPointStarts(239360, stride, true);
    ASSERT_GE(starts.size(), 2u);
    EXPECT_EQ(starts[1], (ChunkProcessor::ChunkStartDecision{141 * 1280, true}));
    EXPECT_EQ(talk.quietPointStarts(239360, stride, false)[1], (ChunkProcessor::ChunkStartDecision{141 * 1280, false}));
    // Without the pause at the far end, the grid point serves as well.
    for (int f = 320; f < 325; ++f) script[static_cast<std::size_t>(f)] = fake::blank();
    RecordingSource loud(fake::makeAudio(script));
    EXPECT_EQ(ChunkProcessor(loud, loud.sampleCount()).quietPointStarts(239360, stride, true)[1],
              (ChunkProcessor::ChunkStartDecision{162 * 1280, false}));
    EXPECT_EQ(talk.speechEndSample(), 538 * 1280);
    EXPECT_TRUE(talk.speechFollows(0));
    EXPECT_TRUE(talk.speechFollows(speech.sampleCount() - 10)); // past the end counts as speech
    EXPECT_FALSE(talk.speechFollows(560 * 1280));
    EXPECT_FLOAT_EQ(talk.meanSquareEnergy(560 * 1280, 1280), 0.0f);
}

TEST(ChunkWindow, GeometryOfIndependentWindows) {
    const auto kit = FakeAsrKit::make(AsrModelVersion::v3);
    AsrManager manager(configWith(1), kit.models);
    struct Case {
        int64_t total, speechEnd, start, prefix;
        std::pair<int64_t, int64_t> read; // start, count
        int audioLength;
    };
    const std::vector<Case> cases{
        {500000, 500000, 0, 0, {0, 239360}, 239360},
        {500000, 500000, 209920, 0, {209920, 239360}, 239360},
        {500000, 500000, 399360, 0, {261120, 238880}, 238880},
        {500000, 480000, 419840, 0, {240640, 239360}, 239360},
        {500000, 480500, 419840, 0, {241920, 239360}, 239360},
        {600000, 600000, 89600, 8960, {80640, 239360}, 239360},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        RecordingSource source(std::vector<float>(static_cast<std::size_t>(c.total), 0.0f));
        const ChunkProcessor p(source, c.total);
        const std::size_t before = kit.preprocessor->audioLengths().size();
        EXPECT_TRUE(p.decodeChunkWindow(c.start, 239360, c.prefix, c.speechEnd, manager, 2, 240000, std::nullopt).empty());
        EXPECT_EQ(source.reads(), (std::vector<std::pair<int64_t, int64_t>>{c.read}));
        ASSERT_EQ(kit.preprocessor->audioLengths().size(), before + 1);
        EXPECT_EQ(kit.preprocessor->audioLengths().back(), c.audioLength);
    }
    // Empty windows read nothing.
    RecordingSource source(std::vector<float>(500000, 0.0f));
    const ChunkProcessor p(source, 500000);
    EXPECT_TRUE(p.decodeChunkWindow(500000, 239360, 0, 500000, manager, 2, 240000, std::nullopt).empty());
    EXPECT_TRUE(p.decodeChunkWindow(450000, 239360, 0, 440000, manager, 2, 240000, std::nullopt).empty());
    EXPECT_TRUE(source.reads().empty());

    // Tokens before the window's nominal start come back only as suppressed.
    std::vector<FrameSpec> script(300, fake::blank());
    script[65] = fake::token(5);
    script[75] = fake::token(6);
    RecordingSource tokens(fake::makeAudio(script));
    const ChunkProcessor q(tokens, tokens.sampleCount());
    const Tokens got = q.decodeChunkWindow(70 * 1280, 239360, 8960, tokens.sampleCount(), manager, 2, 240000, std::nullopt);
    EXPECT_EQ(got, (Tokens{{6, 75, 0.9f, 1}}));
}

TEST(ChunkTokens, ColumnsAndStableSort) {
    Tokens list{{7, 12, 0.5f, 1}, {3, 10, 0.25f, 0}, {9, 12, 1.0f, 2}};
    sortChunkTokensByTimestamp(list);
    EXPECT_EQ(chunkTokenIds(list), (std::vector<int>{3, 7, 9}));
    EXPECT_EQ(chunkTokenTimestamps(list), (std::vector<int>{10, 12, 12}));
    EXPECT_EQ(chunkTokenConfidences(list), (std::vector<float>{0.25f, 0.5f, 1.0f}));
    EXPECT_EQ(chunkTokenDurations(list), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(ChunkProcessor::zipTokenColumns(std::vector<int>{1, 2, 3}, std::vector<int>{4, 5}, std::vector<float>{1, 1, 1},
                                              std::vector<int>{0, 0, 0}),
              (Tokens{{1, 4, 1, 0}, {2, 5, 1, 0}}));
    EXPECT_EQ(chunkTokenTimestamps(ChunkProcessor::enforceMonotonicFrames({t(1, 5), t(2, 3), t(3, 4), t(4, 9)})),
              (std::vector<int>{5, 5, 5, 9}));
}

} // namespace
} // namespace brannowick::chunk_test

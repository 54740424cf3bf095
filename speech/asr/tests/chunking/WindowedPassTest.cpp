// The windowed pass of the sliding-window recognizer: the word-level seam
// between accumulated tokens and a new window, the removal of repeated
// tokens, and sliding windows reassembled end to end on the fake kit.
#include "speech/asr/ASRError.h"
#include "speech/asr/WindowSeam.h"
#include "speech/asr/tests/chunking/ChunkTestSupport.h"

namespace brannowick::chunk_test {
namespace {

using namespace WindowSeam;

const std::string kB = "\xE2\x96\x81"; // U+2581

TEST(WindowSeam, WordsFromPieces) {
    const Pieces pieces{kB + "I", kB + "don", "'", "t", kB + "-", "like", kB + ",", kB + "It\xE2\x80\x99S."};
    EXPECT_TRUE(isWordStart(pieces, 0));
    EXPECT_EQ(wordEnd(pieces, 1), 4u);          // don ' t stays one word
    EXPECT_TRUE(isWordStart(pieces, 4));        // a ▁- before letters starts a word
    EXPECT_FALSE(isWordStart(pieces, 6));       // a ▁, does not
    EXPECT_EQ(normalizedWordText({kB + "It\xE2\x80\x99S."}), "it's");
    EXPECT_EQ(normalizedWordText({kB + ",", "!"}), "");
    EXPECT_EQ(wordsWithFrames(pieces, {0, 1, 2, 3, 4, 5, 6, 7}, 8),
              (std::vector<WordRecord>{{"i", 0}, {"don't", 1}, {"like", 4}, {"it's", 7}}));
    EXPECT_EQ(firstWordPieces({"x", kB + "ab", "c", kB + "d"}), (Pieces{kB + "ab", "c"}));
    EXPECT_EQ(lastWordStartIndex({kB + "a", "b", kB + "c", "d"}), std::optional<std::size_t>(2));
    EXPECT_EQ(lastWordStartIndex({kB + "a", "b"}), std::nullopt);
    EXPECT_EQ(lastWordStartIndex({"a", "b"}), std::nullopt);
    EXPECT_EQ(AsrManager::padToFrameMultiple(std::vector<float>(1300, 1.0f), true).second, 2560);
    EXPECT_EQ(AsrManager::padToFrameMultiple(std::vector<float>(1300, 1.0f), false).second, 1300);
    EXPECT_EQ(AsrManager::padToFrameMultiple(std::vector<float>(188 * 1280 - 5, 1.0f), true).second, 188 * 1280 - 5);
}

TEST(WindowSeam, ResolvesTheSeamAtWordLevel) {
    // Accumulated: "the cat" (ids 2, 3 at frames 100, 110), last word start at 1.
    const std::vector<int> A{2, 3};
    const std::vector<int> FA{100, 110};
    const Pieces PA{kB + "the", kB + "cat"};
    struct Case {
        const char* name;
        std::vector<int> W, FW;
        Pieces PW;
        Pieces PS = {};
        std::vector<int> FS = {};
        std::pair<int, int> wanted;
        std::size_t b = 1;
    };
    const std::vector<Case> cases{
        {"the cat sat: the and cat repeat", {2, 3, 5}, {101, 111, 120}, {kB + "the", kB + "cat", kB + "sat"}, {}, {}, {0, 2}},
        {"a case-variant copy of the tail goes by its text", {2, 30, 5}, {101, 111, 120}, {kB + "the", kB + "Cat", kB + "sat"}, {}, {},
         {0, 2}},
        {"a suppressed copy of the tail keeps it", {2, 30, 5}, {101, 111, 120}, {kB + "the", kB + "Cat", kB + "sat"}, {kB + "cat"}, {112},
         {0, 1}},
        {"the whole window repeats", {2}, {101}, {kB + "the"}, {}, {}, {0, 1}},
        {"a fragment, then a comma before the seam", {40, 6, 41}, {105, 108, 120}, {"ing", ",", kB + "next"}, {}, {}, {0, 2}},
        {"a fragment, then a comma after the seam", {40, 6, 41}, {105, 115, 120}, {"ing", ",", kB + "next"}, {}, {}, {0, 1}},
        {"an apostrophe and letters", {42, 43, 44}, {105, 106, 130}, {"'", "s", kB + "more"}, {}, {}, {0, 2}},
        {"first word start is no seam", {2, 3}, {101, 111}, {kB + "the", kB + "cat"}, {}, {}, {0, 0}, 0},
        {"word start past the end is no seam", {2, 3}, {101, 111}, {kB + "the", kB + "cat"}, {}, {}, {0, 0}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resolveWindowSeam(A, FA, c.b, c.W, c.FW, c.PW, PA, c.PS, c.FS, 5, 10), c.wanted);
    }
    // The window's word "walking" starts within the accumulated "walk": the
    // accumulated last word goes, the window keeps its own.
    EXPECT_EQ(resolveWindowSeam({20, 21}, std::vector<int>{90, 100}, 1, {22, 23}, {99, 110}, {kB + "walking", kB + "home"},
                                {kB + "I", kB + "walk"}, {}, {}, 5, 10),
              (std::pair<int, int>{1, 0}));
    // Counts that do not line up drop nothing.
    EXPECT_EQ(resolveWindowSeam(A, std::vector<int>{100}, 1, {2}, {101}, {kB + "the"}, PA, {}, {}, 5, 10), (std::pair<int, int>{0, 0}));
}

TEST(WindowSeam, FindsRepeatedTokenRuns) {
    std::vector<int> ids, frames;
    for (int k = 0; k < 15; ++k) {
        ids.push_back(1 + k);
        frames.push_back(100 + 2 * k);
    }
    const auto reference = makeTimedTokens(ids, frames);
    // The last three reappear at window positions 2 to 4.
    const auto window = makeTimedTokens({50, 51, 13, 14, 15, 52}, std::vector<int>{125, 126, 125, 127, 129, 131});
    EXPECT_EQ(findSuffixPrefixOverlap(reference, window, 12, 10), std::nullopt);
    EXPECT_EQ(findDuplicateSequence(reference, window, 15, 20, 10), (std::pair<int, int>{2, 3}));
    EXPECT_EQ(findDuplicateSequence(reference, window, 15, 0, 10), std::nullopt);
    EXPECT_EQ(findDuplicateSequence(reference, window, 15, 20, 0), std::nullopt); // frames one apart, no tolerance
    // A direct continuation; frames unknown (-1) always match.
    const auto noFrames = makeTimedTokens({14, 15, 60}, std::nullopt);
    EXPECT_EQ(findSuffixPrefixOverlap(reference, noFrames, 12, 10), 2);
    EXPECT_EQ(makeTimedTokens({1, 2}, std::vector<int>{5})[1].timestamp, -1);
}

struct Window {
    std::vector<int> tokens, frames;
};

TEST(WindowedPass, ReassemblesSlidingWindows) {
    std::vector<FrameSpec> script(500, fake::blank());
    for (int f = 2; f < 490; f += 5) script[static_cast<std::size_t>(f)] = fake::token(1 + (f / 5) % 150);
    const auto audio = fake::makeAudio(script);
    const Expected expected = expectedOf(script);
    for (const AsrModelVersion version : {AsrModelVersion::v3, AsrModelVersion::v2}) {
        SCOPED_TRACE(std::string(versionName(version)));
        const auto kit = FakeAsrKit::make(version);
        AsrManager manager(configWith(1), kit.models);
        std::vector<int> tokens, frames;
        TdtDecoderState state(decoderLayers(version));
        for (int start = 0;; start += 125) {
            const int end = std::min(500, start + 187);
            const std::span<const float> samples(audio.data() + start * 1280, static_cast<std::size_t>(end - start) * 1280);
            const auto r = manager.transcribeWindow(samples, state, tokens, tokens.empty() ? std::nullopt : std::optional(frames), start,
                                                    end == 500, std::nullopt);
            ASSERT_LE(static_cast<std::size_t>(r.droppedPreviousTokens), tokens.size());
            tokens.resize(tokens.size() - static_cast<std::size_t>(r.droppedPreviousTokens));
            frames.resize(tokens.size());
            for (std::size_t k = 0; k < r.tokens.size(); ++k) {
                tokens.push_back(r.tokens[k]);
                frames.push_back(r.timestamps[k] + start);
            }
            EXPECT_EQ(r.confidences.size(), r.tokens.size());
            if (end == 500) break;
        }
        EXPECT_EQ(tokens, expected.ids);
        EXPECT_EQ(frames, expected.frames);
    }
}

TEST(WindowedPass, DropsARepeatedSentenceMarkAndRepeatedTokens) {
    auto kit = FakeAsrKit::make(AsrModelVersion::v3);
    kit.models.vocabulary[7] = ".";
    AsrManager manager(configWith(1), kit.models);
    TdtDecoderState state(2);
    // Accumulated "... t5 ." without frames: no reset, ids compared alone.
    std::vector<FrameSpec> script(40, fake::blank());
    script[1] = fake::token(7);
    script[10] = fake::token(9);
    script[20] = fake::token(11);
    const auto audio = fake::makeAudio(script);
    auto r = manager.transcribeWindow(audio, state, {5, 7}, std::nullopt, 100, false, std::nullopt);
    EXPECT_EQ(r.tokens, (std::vector<int>{9, 11}));
    EXPECT_EQ(r.timestamps, (std::vector<int>{10, 20}));
    EXPECT_EQ(r.droppedPreviousTokens, 0);
    // The window starting with the accumulated tail: a suffix-prefix overlap.
    TdtDecoderState fresh(2);
    r = manager.transcribeWindow(audio, fresh, {3, 7, 9}, std::nullopt, 100, false, std::nullopt);
    EXPECT_EQ(r.tokens, (std::vector<int>{11}));
    // The first window: padded to whole frames, nothing to compare.
    TdtDecoderState first(2);
    r = manager.transcribeWindow(std::span<const float>(audio.data(), 21 * 1280 + 7), first, {}, std::nullopt, 0, false, std::nullopt);
    EXPECT_EQ(r.tokens, (std::vector<int>{7, 9, 11}));
    EXPECT_THROW(manager.transcribeWindow(std::vector<float>(240001), first, {}, std::nullopt, 0, false, std::nullopt), ASRError);
}

} // namespace
} // namespace brannowick::chunk_test

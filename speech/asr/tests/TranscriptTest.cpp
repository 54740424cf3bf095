// Text, token timings, confidence and word timings built from decoded tokens.
#include "speech/asr/AsrTranscript.h"
#include "speech/foundation/platform/MemorySystemLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace brannowick {
namespace {

using namespace AsrTranscript;

// Sets or clears TDT_EMISSION_DELAY_FRAMES for one test.
class DelayVariable {
public:
    explicit DelayVariable(const char* value) {
        if (value)
            ::setenv("TDT_EMISSION_DELAY_FRAMES", value, 1);
        else
            ::unsetenv("TDT_EMISSION_DELAY_FRAMES");
    }
    ~DelayVariable() { ::unsetenv("TDT_EMISSION_DELAY_FRAMES"); }
};

const Vocabulary kVocabulary{{1, "\u2581Hel"}, {2, "lo"}, {3, "\u2581world"}, {4, ""}, {5, "\u2581"}};

TEST(AsrTranscript, TextFromPieces) {
    struct Case {
        std::vector<int> ids;
        std::string text;
    };
    for (const Case& c : std::vector<Case>{{{}, ""},
                                           {{1, 2, 3}, "Hello world"},
                                           {{1, 99, 2}, "Hello"},      // unknown id skipped
                                           {{4, 5, 1, 2, 5}, "Hello"}, // empty pieces, bare marks trimmed
                                           {{3, 3}, "world world"}}) {
        EXPECT_EQ(convertTokensToText(c.ids, kVocabulary), c.text);
    }
    EXPECT_EQ(convertTokensToText(std::vector<int>{7}, Vocabulary{{7, "\ta\n"}}), "a\n"); // newlines are kept
}

TEST(AsrTranscript, EmissionDelayIsParsedStrictly) {
    struct Case {
        const char* value;
        int delay;
    };
    for (const Case& c : std::vector<Case>{{nullptr, 1}, {"0", 0}, {"3", 3}, {"-2", -2}, {"+4", 4}, {"abc", 1}, {"2x", 1},
                                           {" 2", 1}, {"", 1}, {"99999999999", 1}, {"++1", 1}}) {
        DelayVariable v(c.value);
        EXPECT_EQ(emissionDelayFrames(), c.delay) << (c.value ? c.value : "(unset)");
    }
}

TEST(AsrTranscript, TokenTimings) {
    struct Case {
        const char* delay;
        std::vector<int> frames;
        std::vector<int> durations;
        std::vector<double> starts, ends;
    };
    const std::vector<Case> cases{
        {nullptr, {0, 5, 9}, {}, {0, 0.32, 0.64}, {0.32, 0.64, 0.72}},
        {"0", {0, 5, 9}, {}, {0, 0.4, 0.72}, {0.4, 0.72, 0.8}},
        {"nope", {0, 5, 9}, {}, {0, 0.32, 0.64}, {0.32, 0.64, 0.72}},
        {nullptr, {0, 5, 9}, {2, 0, 3}, {0, 0.32, 0.64}, {0.16, 0.64, 0.88}},
        {nullptr, {4, 4, 6}, {}, {0.24, 0.24, 0.4}, {0.32, 0.4, 0.48}}, // same frame: the first still lasts a frame
        {nullptr, {9, 0, 5}, {}, {0, 0.32, 0.64}, {0.32, 0.64, 0.72}},  // sorted by frame
        {"5", {1, 2}, {}, {0, 0}, {0.08, 0.08}},                         // clamped at 0
    };
    for (const Case& c : cases) {
        DelayVariable v(c.delay);
        const std::vector<int> ids{1, 2, 3};
        const std::size_t n = c.frames.size();
        const std::vector<float> conf(n, 0.5f);
        const auto timings = buildTokenTimings(std::span(ids).first(n), c.frames, conf, c.durations, kVocabulary);
        ASSERT_EQ(timings.size(), n);
        for (std::size_t k = 0; k < n; ++k) {
            EXPECT_NEAR(timings[k].startTime, c.starts[k], 1e-9) << k;
            EXPECT_NEAR(timings[k].endTime, c.ends[k], 1e-9) << k;
        }
    }
}

TEST(AsrTranscript, TokenTimingTextsAndMismatchedLists) {
    const std::vector<int> ids{1, 42};
    const std::vector<int> frames{0, 1};
    const std::vector<float> conf{0.5f, 0.7f};
    const auto timings = buildTokenTimings(ids, frames, conf, {}, kVocabulary);
    ASSERT_EQ(timings.size(), 2u);
    EXPECT_EQ(timings[0].token, " Hel");
    EXPECT_EQ(timings[0].tokenId, 1);
    EXPECT_EQ(timings[1].token, "token_42");
    EXPECT_FLOAT_EQ(timings[1].confidence, 0.7f);
    EXPECT_TRUE(buildTokenTimings(ids, std::vector<int>{0}, conf, {}, kVocabulary).empty());
    EXPECT_TRUE(buildTokenTimings(ids, frames, std::vector<float>{0.5f}, {}, kVocabulary).empty());
    EXPECT_TRUE(buildTokenTimings({}, {}, {}, {}, kVocabulary).empty());
    // Durations shorter than the ids cut the list at the shortest.
    EXPECT_EQ(buildTokenTimings(ids, frames, conf, std::vector<int>{1}, kVocabulary).size(), 1u);
}

TEST(AsrTranscript, Confidence) {
    auto log = std::make_shared<MemorySystemLog>();
    const auto previous = AppLogger::systemLog();
    AppLogger::setSystemLog(log);
    const AppLogger logger("ASR");
    EXPECT_FLOAT_EQ(calculateConfidence(0, true, {}, logger), 0.1f);
    EXPECT_FLOAT_EQ(calculateConfidence(2, false, std::vector<float>{0.95f, 1.2f}, logger), 1.0f);
    EXPECT_FLOAT_EQ(calculateConfidence(2, false, std::vector<float>{0.02f, 0.04f}, logger), 0.1f);
    EXPECT_FLOAT_EQ(calculateConfidence(2, false, std::vector<float>{0.5f, 0.7f}, logger), 0.6f);
    EXPECT_TRUE(log->messages("ASR").empty());
    EXPECT_FLOAT_EQ(calculateConfidence(3, false, std::vector<float>{0.5f, 0.7f}, logger), 0.5f);
    EXPECT_EQ(log->messages("ASR"), std::vector<std::string>{"Expected token confidences but got none - this should not happen"});
    AppLogger::setSystemLog(previous);
}

TEST(AsrTranscript, BlankText) {
    EXPECT_TRUE(isBlankText(""));
    EXPECT_TRUE(isBlankText(" \t\n\u3000\u00a0"));
    EXPECT_FALSE(isBlankText(" a "));
}

TEST(AsrTranscript, WordTimings) {
    const std::vector<TokenTiming> tokens{{" Hello", 1, 0.0, 0.3, 1}, {"wor", 2, 0.3, 0.5, 1}, {"ld", 3, 0.5, 0.6, 1},
                                          {"<blank>", 4, 0.6, 0.7, 1}, {" again", 5, 0.8, 1.0, 1}, {"<pad>", 6, 1, 1.1, 1},
                                          {"", 7, 1.1, 1.2, 1}};
    EXPECT_EQ(buildWordTimings(tokens), (std::vector<WordTiming>{{"Helloworld", 0.0, 0.6}, {"again", 0.8, 1.0}}));
    const std::vector<TokenTiming> startsMidWord{{"ing", 1, 0.0, 0.1, 1}, {"\u2581go", 2, 0.1, 0.2, 1}, {"\u2581", 3, 0.2, 0.3, 1},
                                                 {"es", 4, 0.3, 0.4, 1}};
    EXPECT_EQ(buildWordTimings(startsMidWord), (std::vector<WordTiming>{{"ing", 0.0, 0.1}, {"go", 0.1, 0.2}, {"es", 0.3, 0.4}}));
    EXPECT_TRUE(buildWordTimings({}).empty());
}

} // namespace
} // namespace brannowick

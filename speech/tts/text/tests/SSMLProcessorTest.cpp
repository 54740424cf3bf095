#include "speech/tts/text/SSMLProcessor.h"
#include "speech/tts/text/SSMLTagParser.h"

#include <gtest/gtest.h>

using namespace brannowick;

TEST(SSMLProcessor, PhonemeElementGivesAnOverride) {
    const auto r = SSMLProcessor::process("Say <phoneme alphabet='ipa' ph='t \u0259 m'>tomato</phoneme> please");
    EXPECT_EQ(r.text, "Say tomato please");
    ASSERT_EQ(r.phoneticOverrides.size(), 1u);
    const TtsPhoneticOverride expected{1, {"t", "\u0259", "m"}, {"t", " ", "\u0259", " ", "m"}, "t \u0259 m", "tomato"};
    EXPECT_EQ(r.phoneticOverrides[0], expected);
}

TEST(SSMLProcessor, PhTokens) {
    auto single = SSMLProcessor::process("<phoneme ph='tomato'> word </phoneme>");
    ASSERT_EQ(single.phoneticOverrides.size(), 1u);
    EXPECT_EQ(single.phoneticOverrides[0].tokens, std::vector<std::string>{"tomato"});
    EXPECT_EQ(single.phoneticOverrides[0].word, "word");
    auto spaces = SSMLProcessor::process("<phoneme ph='   '>x</phoneme>");
    ASSERT_EQ(spaces.phoneticOverrides.size(), 1u);
    EXPECT_EQ(spaces.phoneticOverrides[0].tokens, std::vector<std::string>{""});
    EXPECT_EQ(spaces.phoneticOverrides[0].scalarTokens, (std::vector<std::string>{" ", " ", " "}));
    EXPECT_EQ(spaces.phoneticOverrides[0].raw, "   ");
}

TEST(SSMLProcessor, TextCases) {
    struct Case {
        const char* input;
        const char* text;
    } cases[] = {
        {"no mark-up", "no mark-up"},
        {"<sub alias='World Health Organization'>WHO</sub>", "World Health Organization"},
        {"<SUB ALIAS='x'>y</SUB>", "x"},
        {"<say-as interpret-as='cardinal'>42</say-as>", "forty-two"},
        {"<say-as interpret-as=\"date\" format=\"dmy\">25.12.2024</say-as>", "twenty-fifth December twenty twenty-four"},
        {"<phoneme alphabet='ipa'>word</phoneme>", "<phoneme alphabet='ipa'>word</phoneme>"},
        {"wait <pause/> here", "wait <pause/> here"},
        {"<voice>hello</voice>", "<voice>hello</voice>"},
        {"<sub alias='a'><sub alias='b'>c</sub></sub>", "<sub alias='a'>b</sub>"},
        {"caf\u00e9 <sub alias='x'>y</sub>!", "caf\u00e9 x!"},
    };
    for (const auto& c : cases) {
        const auto r = SSMLProcessor::process(c.input);
        EXPECT_EQ(r.text, c.text) << c.input;
        EXPECT_TRUE(r.phoneticOverrides.empty()) << c.input;
    }
}

TEST(SSMLProcessor, WordIndexIsCountedOnTheProcessedText) {
    // The second element follows a sub element: its index counts the alias's
    // words, not the mark-up around them.
    const auto r = SSMLProcessor::process(
        "<sub alias='World Health Organization'>WHO</sub> says <phoneme ph='t'>tomato</phoneme> and "
        "<phoneme ph='p'>potato</phoneme>");
    EXPECT_EQ(r.text, "World Health Organization says tomato and potato");
    ASSERT_EQ(r.phoneticOverrides.size(), 2u);
    EXPECT_EQ(r.phoneticOverrides[0].wordIndex, 4);
    EXPECT_EQ(r.phoneticOverrides[0].word, "tomato");
    EXPECT_EQ(r.phoneticOverrides[1].wordIndex, 6);
    EXPECT_EQ(r.phoneticOverrides[1].word, "potato");
}

TEST(SSMLProcessor, EqualIndicesKeepLastElementFirst) {
    const auto r = SSMLProcessor::process("<phoneme ph='a'>x</phoneme><phoneme ph='b'>y</phoneme>");
    EXPECT_EQ(r.text, "xy");
    ASSERT_EQ(r.phoneticOverrides.size(), 2u);
    EXPECT_EQ(r.phoneticOverrides[0].raw, "b");
    EXPECT_EQ(r.phoneticOverrides[1].raw, "a");
}

TEST(SSMLProcessor, WordIndex) {
    struct Case {
        const char* text;
        int64_t index;
    } cases[] = {
        {"Hello world, ", 2},
        {"Hello world", 1},
        {"", 0},
        {"don't ", 1},
        {"don\u2019t ", 2},
        {"a \U0001F600 b ", 3},
        {"3 cats ", 2},
        {"  ", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(SSMLProcessor::wordIndex(c.text, std::string(c.text).size()), c.index) << c.text;
}

TEST(SSMLTagParser, LastElementFirstWithAttributes) {
    const auto tags = SSMLTagParser::parse(
        "<say-as interpret-as='date'>1/2/2000</say-as> <phoneme ph=\"p\">x</phoneme> <sub alias='a'>b</sub>");
    ASSERT_EQ(tags.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<SSMLParsedTag::Sub>(tags[0].type));
    const auto& phoneme = std::get<SSMLParsedTag::Phoneme>(tags[1].type);
    EXPECT_EQ(phoneme.alphabet, "ipa");
    EXPECT_EQ(phoneme.ph, "p");
    const auto& sayAs = std::get<SSMLParsedTag::SayAs>(tags[2].type);
    EXPECT_EQ(sayAs.interpretAs, "date");
    EXPECT_FALSE(sayAs.format);
    EXPECT_EQ(tags[2].start, 0u);
    EXPECT_GT(tags[0].start, tags[1].start);
}

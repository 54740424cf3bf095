#include "speech/tts/text/EnglishTextNormalizer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace brannowick;

namespace {
// The native normaliser as a script: null, the text back, or a rewrite.
enum class Answer { null, same, rewrite };
Answer answer = Answer::null;
std::string seen;

char* fakeTn(const char* text, const char*) {
    seen = text;
    switch (answer) {
    case Answer::null: return nullptr;
    case Answer::same: return strdup(text);
    case Answer::rewrite: return strdup("rewritten 42");
    }
    return nullptr;
}
char* nullPass(const char*, const char*) { return nullptr; }
void fakeFree(char* s) { std::free(s); }

std::string normalizeWith(Answer a, const std::string& text) {
    answer = a;
    return EnglishTextNormalizer::normalize(text, TtsNormalizerLibrary{&fakeTn, &nullPass, &fakeFree});
}
} // namespace

TEST(EnglishTextNormalizer, FallbackRulesWhenTheNativeNormaliserLeavesTheText) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"no digits here", "no digits here"},
        {"at 3:05 pm", "at three oh five p m"},
        {"at 10:00 a.m. sharp", "at ten o'clock a m sharp"},
        {"at 13:30", "at 13:30"},
        {"the 1990s", "the nineteen nineties"},
        {"the '80s", "the eighties"},
        {"the 2000s", "the two thousands"},
        {"the 1995s", "the 1995s"},
        {"pi is 3.14", "pi is three point one four"},
        {"version 1.2.3", "version 1.2.3"},
        {"the 21st", "the twenty first"},
        {"the 11th and 12th", "the eleventh and twelfth"},
        {"the 1th", "the 1th"},
        {"the 2st", "the 2st"},
        {"agent 007", "agent zero zero seven"},
        {"05", "zero five"},
        {"0", "zero"},
        {"in 1999", "in nineteen ninety nine"},
        {"in 2005", "in two thousand five"},
        {"in 2100", "in two thousand one hundred"},
        {"42 cats", "forty two cats"},
        {"x42", "x42"},
        {"99999999999999999999", "99999999999999999999"},
        {"See (iv).", "See (four)."},
        {"See (v).", "See (v)."},
        {"See (IV).", "See (IV)."},
        {"(i) red (v) blue", "(one) red (five) blue"},
        {"i. First\nii. Second", "one. First\ntwo. Second"},
        {"I. Introduction", "I. Introduction"},
    };
    for (const auto& c : cases) EXPECT_EQ(normalizeWith(Answer::null, c.text), c.expected) << c.text;
    // A native answer equal to the text also leaves the work to the fallback rules.
    EXPECT_EQ(normalizeWith(Answer::same, "42 cats"), "forty two cats");
}

TEST(EnglishTextNormalizer, NativeRewriteWinsAndSkipsTheFallbackRules) {
    EXPECT_EQ(normalizeWith(Answer::rewrite, "42 cats"), "rewritten 42");
    // Roman markers are spelled before the native normaliser sees the text.
    normalizeWith(Answer::null, "See (iv).");
    EXPECT_EQ(seen, "See (four).");
    normalizeWith(Answer::null, "plain words");
    EXPECT_EQ(seen, "plain words");
}

TEST(EnglishTextNormalizer, NativeLibraryGivesSpeakableNumbers) {
    const std::string out = EnglishTextNormalizer::normalize("I have 3 cats");
    EXPECT_EQ(out.find('3'), std::string::npos) << out;
    EXPECT_EQ(EnglishTextNormalizer::normalize("hello there"), "hello there");
}

TEST(EnglishTextNormalizer, AcronymsAndLetterNames) {
    for (const char* yes : {"NASA", "FBI", "AB", "ABCDE"}) EXPECT_TRUE(isAllCapsAcronym(yes)) << yes;
    for (const char* no : {"A", "ABCDEF", "NaN", "\u00c9T\u00c9", "", "A1"}) EXPECT_FALSE(isAllCapsAcronym(no)) << no;
    EXPECT_EQ(letterNameOverrideWords(), (std::set<std::string>{"AI", "US"}));
}

#include "speech/foundation/TextNormalizer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace brannowick;

namespace {

// A recording library: remembers every input, answers per a scripted rule and
// counts releases so double frees or leaks show up.
struct FakeLibrary {
    static inline std::vector<std::string> inputs;
    static inline int allocated = 0;
    static inline int freed = 0;
    static inline bool answerNull = false;
    static inline std::size_t ruleCount = 0;

    static char* answer(const std::string& s) {
        if (answerNull) return nullptr;
        ++allocated;
        return strdup(s.c_str());
    }
    // Turns "period" into "." and "twenty" into "20", like a normaliser would.
    static char* itn(const char* text) {
        inputs.emplace_back(text);
        std::string s = text;
        for (auto [from, to] : {std::pair<std::string, std::string>{"period", "."}, {"twenty", "20"}})
            for (auto p = s.find(from); p != std::string::npos; p = s.find(from)) s.replace(p, from.size(), to);
        return answer(s);
    }
    static char* itnOptions(const char* text, int a, uint32_t span, int b) {
        inputs.push_back(std::string(text) + "|" + std::to_string(a) + std::to_string(span) + std::to_string(b));
        return answer(text);
    }
    static char* upper(const char* text) {
        inputs.emplace_back(text);
        std::string s = text;
        for (auto& c : s) c = static_cast<char>(std::toupper(c));
        return answer(s);
    }
    static void release(char* s) {
        ++freed;
        std::free(s);
    }
    static std::size_t count() { return ruleCount; }
    static const char* version() { return "0.3.0"; }

    static TextNormalizerLibrary table() {
        TextNormalizerLibrary l;
        l.itn = &itn;
        l.itnWithOptions = &itnOptions;
        l.itnWhole = &upper;
        l.tnWhole = &upper;
        l.tnSpans = &upper;
        l.customRuleCount = &count;
        l.stringFree = &release;
        l.version = &version;
        return l;
    }
    static void reset() {
        inputs.clear();
        allocated = freed = 0;
        answerNull = false;
    }
};

class FakeTagger : public LexicalTagger {
public:
    // "period" after "the" is a noun; anywhere else a punctuation word.
    std::optional<LexicalClass> lexicalClass(std::string_view text, std::size_t at) const override {
        if (at >= 4 && text.substr(at - 4, 4) == "the ") return LexicalClass::noun;
        return LexicalClass::other;
    }
};

class TextNormalizerTest : public ::testing::Test {
protected:
    void SetUp() override { FakeLibrary::reset(); }
    void TearDown() override { EXPECT_EQ(FakeLibrary::allocated, FakeLibrary::freed); }
    TextNormalizer bridge{FakeLibrary::table(), std::make_shared<FakeTagger>()};
};

} // namespace

TEST_F(TextNormalizerTest, NounUsesOfSymbolWordsAreProtected) {
    // Both occurrences are judged by the first, which follows "the": the
    // library converts neither.
    EXPECT_EQ(bridge.normalize("the period ended at twenty period"), "the period ended at 20 period");
    EXPECT_EQ(bridge.normalize("twenty period"), "20 .");
    ASSERT_EQ(FakeLibrary::inputs.size(), 2u);
    EXPECT_EQ(FakeLibrary::inputs[0], "the \uE000 ended at twenty \uE001");
}

TEST_F(TextNormalizerTest, WhatReachesTheLibrary) {
    struct Case { std::string in, seen; };
    const Case cases[] = {
        {"period", "period"},                               // one word is never protected
        {"  hello   twenty  ", "  hello   twenty  "},       // no symbol word: byte for byte
        {"say  dash   twice", "say dash twice"},            // symbol word: single spaces
        {"the Period  now", "the \uE000 now"},
    };
    for (const auto& c : cases) {
        FakeLibrary::inputs.clear();
        bridge.normalize(c.in);
        ASSERT_EQ(FakeLibrary::inputs.size(), 1u);
        EXPECT_EQ(FakeLibrary::inputs[0], c.seen) << c.in;
    }
    FakeLibrary::inputs.clear();
    bridge.normalizeWithOptions("a dash b", 0);
    EXPECT_EQ(FakeLibrary::inputs.at(0), "a dash b|000");
}

TEST_F(TextNormalizerTest, NullAnswersLeaveEverythingUnchanged) {
    FakeLibrary::answerNull = true;
    EXPECT_EQ(bridge.normalize("twenty  dash"), "twenty  dash");
    EXPECT_EQ(bridge.verbalize("x"), "x");
    EXPECT_EQ(bridge.normalizeWholeText("y"), "y");
    ASRResult r;
    r.text = "twenty";
    r.performanceMetrics = ASRPerformanceMetrics{1, 2, 3, 4};
    auto out = bridge.normalizeResult(r);
    EXPECT_EQ(out.text, "twenty");
    EXPECT_TRUE(out.performanceMetrics.has_value());
}

TEST_F(TextNormalizerTest, ResultsKeepEverythingButTextAndMetrics) {
    ASRResult r;
    r.text = "twenty";
    r.confidence = 0.8f;
    r.duration = 2;
    r.tokenTimings = std::vector<TokenTiming>{{"\u2581twenty", 7, 0, 0.5, 0.9f}};
    r.performanceMetrics = ASRPerformanceMetrics{};
    auto out = bridge.normalizeResult(r);
    EXPECT_EQ(out.text, "20");
    EXPECT_EQ(out.confidence, 0.8f);
    EXPECT_EQ(out.tokenTimings->size(), 1u);
    EXPECT_FALSE(out.performanceMetrics.has_value());
    r.text = "hello";
    EXPECT_TRUE(bridge.normalizeResult(r).performanceMetrics.has_value());
}

TEST_F(TextNormalizerTest, DirectCallsAndLibraryFacts) {
    EXPECT_EQ(bridge.verbalizeWholeText("a period"), "A PERIOD");
    EXPECT_EQ(FakeLibrary::inputs.back(), "a period");
    EXPECT_EQ(bridge.version(), "0.3.0");
    FakeLibrary::ruleCount = (std::size_t(1) << 32) + 3;  // read as a 32-bit count
    EXPECT_EQ(bridge.customRuleCount(), 3);
    TextNormalizer none({}, nullptr);
    EXPECT_EQ(none.version(), std::nullopt);
    EXPECT_FALSE(none.removeCustomRule("x"));
}

TEST(LexiconTagger, ClassesOfSymbolWords) {
    LexiconTagger tagger;
    EXPECT_EQ(tagger.lexicalClass("the period.", 4), LexicalClass::noun);
    EXPECT_EQ(tagger.lexicalClass("two plus two", 4), LexicalClass::conjunction);
    EXPECT_EQ(tagger.lexicalClass("hello", 0), std::nullopt);
    EXPECT_EQ(tagger.lexicalClass("x", 5), std::nullopt);
}

#ifdef BRANNOWICK_HAS_TXNORM
// Against the linked normaliser: the binding reaches the right exports and
// the library's "no result" answers come back as unchanged input.
TEST(TextNormalizerNative, BindsTheLibrary) {
    auto& bridge = TextNormalizer::shared();
    EXPECT_EQ(bridge.version(), "0.3.0");
    bridge.clearCustomRules();
    bridge.addCustomRule("zorel test phrase", "ZTP");
    EXPECT_EQ(bridge.customRuleCount(), 1);
    EXPECT_TRUE(bridge.removeCustomRule("ZOREL TEST PHRASE"));
    EXPECT_FALSE(bridge.removeCustomRule("zorel test phrase"));
    EXPECT_EQ(bridge.customRuleCount(), 0);
    const std::string broken = "caf\xC3";  // not UTF-8: the library answers with no result
    EXPECT_EQ(bridge.normalize(broken), broken);
    EXPECT_EQ(bridge.verbalize(broken), broken);
    EXPECT_EQ(bridge.normalize(""), "");
}
#endif

#ifdef BRANNOWICK_HAS_TXNORM
// The written-to-spoken road end to end: the bridge, the library's span search
// and the English rules.
TEST(TextNormalizerNative, VerbalizesAWrittenSentence) {
    auto& bridge = TextNormalizer::shared();
    EXPECT_EQ(bridge.verbalize("Dr. Smith paid $3.50 on Jan. 5, 2020 at 3:30 pm for 2 kg of apples"),
              "doctor Smith paid three dollars fifty cents on january fifth, twenty twenty at three thirty PM "
              "for two kilograms of apples");
}
#endif

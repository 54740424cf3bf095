#include "textnorm/src/lib/TnRuleDrivers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace txnorm {
namespace {

std::atomic<int> g_calls{0};

std::string fake_number_words(std::int64_t value) {
  static const char* names[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
  if (value >= 0 && value < 10) return names[value];
  return "N" + std::to_string(value);
}

// Rules that answer for a few fixed texts, so the tests see which rule won.
RuleSet english_rules() {
  RuleSet r = core_rules();
  r.tn_en.number_to_words = &fake_number_words;
  r.tn_en.money = [](std::string_view s) -> std::optional<std::string> {
    ++g_calls;
    if (s == "$5") return "five dollars";
    return std::nullopt;
  };
  r.tn_en.address = [](std::string_view s) -> std::optional<std::string> {
    if (s == "12 Main St") return "twelve main street";
    return std::nullopt;
  };
  r.tn_en.date = [](std::string_view s) -> std::optional<std::string> {
    if (s == "12 Main") return "DATE";
    if (s == "1990s") return std::string(s);  // an answer equal to its input
    return std::nullopt;
  };
  r.tn_en.cardinal = [](std::string_view s) -> std::optional<std::string> {
    ++g_calls;
    if (s == "12") return "twelve";
    if (s == "1990s") return "CARDINAL";
    return std::nullopt;
  };
  r.tn_en.symbol = [](std::string_view s) -> std::optional<std::string> {
    if (s == "&") return "and";
    return std::nullopt;
  };
  return r;
}

class TnRuleDriversTest : public ::testing::Test {
 protected:
  void SetUp() override { g_calls = 0; }
  RuleSet rules = english_rules();
};

TEST_F(TnRuleDriversTest, WholeTextDriverReturnsTheFirstAnswerEvenIfUnchanged) {
  EXPECT_EQ(tn_rules_by_language("  $5 ", "en", rules), "five dollars");
  EXPECT_EQ(tn_rules_by_language("1990s", "en", rules), "1990s");
  EXPECT_EQ(tn_rules_by_language("12", "en", rules), "twelve");
  EXPECT_EQ(tn_rules_by_language("say ``hi''", "en", rules), "say ``hi''");
  // Address and symbol rules belong to the span cascade only.
  EXPECT_EQ(tn_rules_by_language("12 Main St", "en", rules), "12 Main St");
  EXPECT_EQ(tn_rules_by_language("&", "en", rules), "&");
}

TEST_F(TnRuleDriversTest, UnknownCodesTakeTheEnglishRules) {
  for (const char* code : {"xx", "EN", "", "en-GB"}) {
    EXPECT_EQ(tn_rules_by_language("$5", code, rules), "five dollars") << code;
    EXPECT_EQ(tn_rules_with_span("pay $5", code, 16, rules), "pay five dollars") << code;
  }
}

TEST_F(TnRuleDriversTest, SpanSearchPrefersTheLongestSpanThenPriority) {
  EXPECT_EQ(tn_en_spans("at 12 Main St & more", 16, rules), "at twelve main street and more");
  EXPECT_EQ(tn_en_spans("at 12 Main St", 2, rules), "at DATE St");
  EXPECT_EQ(tn_en_spans("12 Main St", 1, rules), "twelve Main St");
  EXPECT_EQ(tn_en_spans("12 Main St", 0, rules), "twelve Main St");
  // An unchanged answer is ignored and no later rule is asked for that span.
  EXPECT_EQ(tn_en_spans("1990s", 16, rules), "1990s");
}

TEST_F(TnRuleDriversTest, SpanSearchReplacesDoubleBackquotes) {
  EXPECT_EQ(tn_en_spans("say ``hi''", 16, rules), "say \"hi''");
}

TEST_F(TnRuleDriversTest, EmptyTextAsksNoRule) {
  EXPECT_EQ(tn_en_spans(" \t ", 16, rules), "");
  EXPECT_EQ(tn_rules_with_span("", "fr", 16, rules), "");
  EXPECT_EQ(g_calls, 0);
  EXPECT_FALSE(tn_cascade_en_with_address("", rules).has_value());
}

TEST_F(TnRuleDriversTest, SpanCascadeReportsPriorities) {
  auto money = tn_cascade_en_with_address("$5", rules);
  ASSERT_TRUE(money);
  EXPECT_EQ(money->priority, 95u);
  auto math = tn_cascade_en_with_address("1 + 2 = 3", rules);
  ASSERT_TRUE(math);
  EXPECT_EQ(math->text, "one plus two equals three");
  EXPECT_EQ(math->priority, 96u);
  auto symbol = tn_cascade_en_with_address("&", rules);
  ASSERT_TRUE(symbol);
  EXPECT_EQ(symbol->priority, 60u);
}

TEST_F(TnRuleDriversTest, LanguageSpanSearchKeepsWordsARuleReadsPast) {
  RuleSet r = rules;
  // A date rule that ignores whatever follows the month, and an amount whose
  // suffix form keeps only the digits before it: the longer spans read the
  // same as the shorter ones, so their extra words stay in the sentence.
  r.tn_fr.date = [](std::string_view s) -> std::optional<std::string> {
    if (s.starts_with("5 mars")) return "cinq mars";
    return std::nullopt;
  };
  r.tn_fr.money = [](std::string_view s) -> std::optional<std::string> {
    if (s.ends_with("5\xE2\x82\xAC")) return "cinq euros";
    return std::nullopt;
  };
  EXPECT_EQ(tn_rules_with_span("le 5 mars a midi", "fr", 16, r), "le cinq mars a midi");
  EXPECT_EQ(tn_rules_with_span("prix net 5\xE2\x82\xAC", "fr", 16, r), "prix net cinq euros");
  // A word the reading says itself was read, not dropped.
  r.tn_fr.time = [](std::string_view s) -> std::optional<std::string> {
    if (s.starts_with("3 h")) return "trois heures";
    return std::nullopt;
  };
  EXPECT_EQ(tn_rules_with_span("vers 3 h Heures", "fr", 16, r), "vers trois heures");
  // A measure that keeps every digit before its unit reads a long span as
  // one number; a reading that leaves out more than one word of letters
  // (here "mars" and "km") is refused, one (the unit) is what it replaces.
  r.tn_fr.measure = [](std::string_view s) -> std::optional<std::string> {
    if (!s.ends_with(" km")) return std::nullopt;
    std::string digits;
    for (char c : s) {
      if (c >= '0' && c <= '9') digits.push_back(c);
    }
    if (digits.empty()) return std::nullopt;
    return digits + " kilometres";
  };
  EXPECT_EQ(tn_rules_with_span("le 1 mars 5 km", "fr", 16, r), "le 1 mars 5 kilometres");
  EXPECT_EQ(tn_rules_by_language("le 1 mars 5 km", "fr", r), "15 kilometres");
  // The whole-text driver hands the rules the text as one span.
  EXPECT_EQ(tn_rules_by_language("le 5 mars a midi", "fr", r), "le 5 mars a midi");
  EXPECT_EQ(tn_rules_by_language("5 mars a midi", "fr", r), "cinq mars");
}

TEST_F(TnRuleDriversTest, LanguageCascadesUseTheTenClassesInOrder) {
  RuleSet r = rules;
  r.tn_fr.money = [](std::string_view s) -> std::optional<std::string> {
    if (s == "5 \xE2\x82\xAC") return "cinq euros";
    return std::nullopt;
  };
  r.tn_fr.cardinal = [](std::string_view s) -> std::optional<std::string> {
    if (s == "5") return "cinq";
    return std::nullopt;
  };
  EXPECT_EQ(tn_rules_by_language("5 \xE2\x82\xAC", "fr", r), "cinq euros");
  EXPECT_EQ(tn_rules_with_span("j'ai 5 \xE2\x82\xAC", "fr", 16, r), "j'ai cinq euros");
  EXPECT_EQ(tn_rules_with_span("5 \xE2\x82\xAC", "fr", 0, r), tn_rules_with_span("5 \xE2\x82\xAC", "fr", 1, r));
  EXPECT_EQ(tn_rules_with_span("5 \xE2\x82\xAC", "fr", 1, r), "cinq \xE2\x82\xAC");

  r.tn_ja.whitelist = [](std::string_view s) -> std::optional<std::string> {
    if (s == "kg") return "kiroguramu";
    return std::nullopt;
  };
  EXPECT_EQ(tn_rules_by_language(" kg ", "ja", r), "kiroguramu");
  EXPECT_EQ(tn_rules_by_language(" g ", "ja", r), "g");
  EXPECT_EQ(tn_rules_by_language(" x ", "hi", r), "x");
}

TEST(TnMath, ReadsSimpleEquations) {
  struct Case {
    const char* text;
    const char* want;  // nullptr: no answer
  };
  const Case cases[] = {
      {"2 + 3 = 5", "two plus three equals five"},
      {"2+3=5", "two plus three equals five"},
      {"x = y - 1", "x equals y minus one"},
      {"a*b/c = 0", "a times b divided by c equals zero"},
      {"-4 = x", "minus four equals x"},
      {"12 = 12", "N12 equals N12"},
      {"2 + 3", nullptr},                          // no equals sign
      {"1.5 = x", nullptr},                         // neither digits nor letters
      {"9223372036854775808 = x", nullptr},         // beyond signed 64 bits
      {"9223372036854775807 = x", "N9223372036854775807 equals x"},
      {"caf\xC3\xA9 = x", nullptr},
  };
  for (const Case& c : cases) {
    auto got = tn_en_math_expand(c.text, &fake_number_words);
    if (c.want) {
      ASSERT_TRUE(got) << c.text;
      EXPECT_EQ(*got, c.want) << c.text;
    } else {
      EXPECT_FALSE(got) << c.text;
    }
  }
  // Without the number words only letter equations can be read.
  EXPECT_FALSE(tn_en_math_expand("1 = 1", nullptr));
  EXPECT_EQ(tn_en_math_expand("x = y", nullptr), "x equals y");
}

TEST(TnJapaneseDigits, NamesAsciiDigitsOnly) {
  EXPECT_EQ(ja_digits_spoken("1-2 09"), "ichi ni zero kyuu");
  EXPECT_EQ(ja_digits_spoken("\xEF\xBC\x91" "abc"), "");  // fullwidth one is dropped
}

}  // namespace
}  // namespace txnorm

#include "textnorm/src/lib/ItnDrivers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>

#include "textnorm/src/custom_rules/CustomRules.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

std::atomic<int> g_calls{0};

// Digit words read one digit each ("one two" -> 12); nothing for other words.
std::optional<__int128> fake_parse(std::string_view text) {
  static const std::map<std::string, int> digits = {{"zero", 0}, {"one", 1}, {"two", 2},   {"three", 3},
                                                    {"four", 4}, {"five", 5}, {"six", 6},  {"seven", 7},
                                                    {"eight", 8}, {"nine", 9}};
  __int128 value = 0;
  auto words = split_white_space(text);
  if (words.empty()) return std::nullopt;
  for (std::string_view w : words) {
    auto it = digits.find(lower_full(w));
    if (it == digits.end()) return std::nullopt;
    value = value * 10 + it->second;
  }
  return value;
}

std::optional<__int128> fake_sequence_parse(std::string_view text) {
  auto value = fake_parse(text);
  if (!value) return std::nullopt;
  return *value + 1000000;  // tells the two parsers apart
}

std::optional<std::string> fake_cardinal(std::string_view span, NumberParser parser) {
  ++g_calls;
  auto value = parser(span);
  if (!value) return std::nullopt;
  return std::to_string(static_cast<long long>(*value));
}

std::optional<std::string> fake_money(std::string_view span) {
  ++g_calls;
  if (span == "five dollars") return "$5";
  return std::nullopt;
}

std::optional<std::string> fake_date(std::string_view span) {
  ++g_calls;
  if (span == "one two") return "DATE";
  return std::nullopt;
}

std::optional<std::string> fake_ordinal(std::string_view span) {
  ++g_calls;
  std::string lowered = ascii_lower(span);
  if (lowered == "second") return "2nd";
  if (lowered == "two second") return "22nd";
  return std::nullopt;
}

// Echoes "seven" unchanged: an answer the span searches must ignore.
std::optional<std::string> fake_echo_whitelist(std::string_view span) {
  ++g_calls;
  if (span == "seven") return std::string(span);
  return std::nullopt;
}

RuleSet english_rules() {
  RuleSet rules = core_rules();
  rules.itn_en.whitelist = &fake_echo_whitelist;
  rules.itn_en.money = &fake_money;
  rules.itn_en.date = &fake_date;
  rules.itn_en.ordinal = &fake_ordinal;
  rules.itn_en.cardinal = &fake_cardinal;
  rules.itn_en.cardinal_parse = &fake_parse;
  rules.itn_en.cardinal_sequence_parse = &fake_sequence_parse;
  return rules;
}

class ItnDriversTest : public ::testing::Test {
 protected:
  void SetUp() override {
    custom_rules_clear();
    g_calls = 0;
  }
  void TearDown() override { custom_rules_clear(); }
  RuleSet rules = english_rules();
};

TEST_F(ItnDriversTest, EnglishSpanSearchTable) {
  struct Case {
    const char* text;
    std::size_t max_span;
    bool sequence_numbers;
    bool keep_second;
    const char* want;
  };
  const Case cases[] = {
      {"pay five dollars now", 16, false, false, "pay $5 now"},
      {"  call   one two\tthree  ", 16, false, false, "call 123"},
      // Standard cardinals never cover five words: the first four go together.
      {"one two three four five", 16, false, false, "1234 5"},
      {"one two three four five", 16, true, false, "1012345"},
      {"one two three four five", 3, false, false, "123 45"},
      {"one two three", 1, false, false, "1 2 3"},
      {"one two three", 0, false, false, "1 2 3"},
      // Dates come before standard cardinals, sequence cardinals before dates.
      {"one two", 16, false, false, "DATE"},
      {"one two", 16, true, false, "1000012"},
      // keep_second keeps a lone "second" but not a longer span.
      {"the second one", 16, false, false, "the 2nd 1"},
      {"the Second one", 16, false, true, "the Second 1"},
      {"the two second", 16, false, true, "the 22nd"},
      // An answer equal to the span is ignored and stops the cascade for that span.
      {"seven", 16, false, false, "seven"},
      {"eight", 16, false, false, "8"},
      // A glued inner mark gets a space when a letter or digit follows.
      {"wow!one", 16, false, false, "wow! 1"},
      {"(one) two.", 16, false, false, "(1) 2."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(itn_en(c.text, c.max_span, c.sequence_numbers, c.keep_second, rules), c.want)
        << c.text << " span " << c.max_span;
  }
}

TEST_F(ItnDriversTest, EmptyTextConsultsNoTagger) {
  EXPECT_EQ(itn_en("", 16, false, false, rules), "");
  EXPECT_EQ(itn_en(" \t\xE3\x80\x80 ", 16, false, false, rules), "");
  EXPECT_EQ(itn_by_language("  ", "de", 16, rules), "");
  EXPECT_EQ(g_calls, 0);
}

TEST_F(ItnDriversTest, CustomRulesWinAndEmptyReplacementsAreIgnoredBySpanSearch) {
  custom_rule_add("One Two", "XII");
  EXPECT_EQ(itn_en("one two zebra", 16, false, false, rules), "XII zebra");
  custom_rule_add("three", "");
  // The custom rule answers first with nothing usable, so no other tagger is asked.
  EXPECT_EQ(itn_en("three", 16, false, false, rules), "three");
  EXPECT_EQ(itn_cascade_en("three", false, rules), "");
  EXPECT_EQ(itn_light(" three ", ItnOptions{}, rules), "");
}

TEST_F(ItnDriversTest, WithoutLanguageRulesTheTextOnlyLosesExtraSpace) {
  const RuleSet bare = core_rules();
  EXPECT_EQ(itn_en("  one   two  ", 16, false, false, bare), "one two");
  EXPECT_EQ(itn_by_language("eins  zwei", "de", 16, bare), "eins zwei");
  EXPECT_EQ(itn_by_language(" \xE4\xB8\x80 ", "zh", 16, bare), "\xE4\xB8\x80");
}

TEST_F(ItnDriversTest, WholeTextCascadeReturnsTheFirstAnswerAsIs) {
  EXPECT_EQ(itn_cascade_en("  one two  ", false, rules), "DATE");
  EXPECT_EQ(itn_cascade_en("seven", false, rules), "seven");
  EXPECT_EQ(itn_cascade_en("second", false, rules), "2nd");
  EXPECT_EQ(itn_cascade_en("SECOND", true, rules), "SECOND");
  EXPECT_EQ(itn_cascade_en("no number here", false, rules), "no number here");
}

TEST_F(ItnDriversTest, LightPassOffersTheWholeText) {
  ItnOptions sequence;
  sequence.sequence_numbers = true;
  EXPECT_EQ(itn_light("one two", sequence, rules), "1000012");
  EXPECT_EQ(itn_light("one two", ItnOptions{}, rules), "DATE");
  // A sentence that is only partly a number comes back as it was.
  EXPECT_EQ(itn_light("call one two", sequence, rules), "call one two");
}

TEST_F(ItnDriversTest, UnknownCodesRunTheEnglishSearch) {
  for (const char* code : {"en", "EN", "en-US", "", "pt"}) {
    EXPECT_EQ(itn_by_language("five dollars", code, 16, rules), "$5") << code;
  }
}

TEST_F(ItnDriversTest, GermanCascadeOrderAndPunctuation) {
  EXPECT_EQ(itn_by_language("hallo Komma welt fragezeichen", "de", 16, rules), "hallo , welt ?");
  EXPECT_EQ(itn_by_language("anf\xC3\xBChrungszeichen", "de", 16, rules), "\"");
  EXPECT_EQ(itn_by_language("gedankenstrich", "de", 16, rules), "\xE2\x80\x94");

  RuleSet r = rules;
  r.itn_de.whitelist = [](std::string_view s) -> std::optional<std::string> {
    if (s == "punkt") return "PUNKT";
    return std::nullopt;
  };
  EXPECT_EQ(itn_by_language("ein punkt", "de", 16, r), "ein PUNKT");
  custom_rule_add("Punkt", "pt.");
  EXPECT_EQ(itn_by_language("ein punkt", "de", 16, r), "ein pt.");
}

TEST(GermanPunctuation, NamesTheNineMarks) {
  const std::pair<const char*, const char*> table[] = {
      {"fragezeichen", "?"},   {"Ausrufezeichen", "!"}, {" doppelpunkt ", ":"},
      {"SEMIKOLON", ";"},      {"punkt", "."},          {"komma", ","},
      {"bindestrich", "-"},    {"gedankenstrich", "\xE2\x80\x94"},
      {"ANF\xC3\x9CHRUNGSZEICHEN", "\""},
  };
  for (const auto& [spoken, mark] : table) EXPECT_EQ(itn_de_punctuation_tag(spoken), mark) << spoken;
  for (const char* other : {"punkte", "frage zeichen", "anfuhrungszeichen", ""}) {
    EXPECT_EQ(itn_de_punctuation_tag(other), std::nullopt) << other;
  }
}

TEST_F(ItnDriversTest, LanguageSpanSearchKeepsTheLongestUsableSpan) {
  RuleSet r = rules;
  // French: the title place comes first, the digit groups last.
  r.itn_fr.title = [](std::string_view s) -> std::optional<std::string> {
    if (s == "madame") return "Mme";
    return std::nullopt;
  };
  r.itn_fr.digit_groups = [](std::string_view s) -> std::optional<std::string> {
    if (s == "un deux") return "12";
    if (s == "un" || s == "deux") return "D";
    return std::nullopt;
  };
  EXPECT_EQ(itn_by_language("madame un deux", "fr", 16, r), "Mme 12");
  EXPECT_EQ(itn_by_language("madame un deux", "fr", 1, r), "Mme D D");
  r.itn_es.table = [](std::string_view s) -> std::optional<std::string> {
    if (s == "punto y coma") return ";";
    if (s == "punto") return ".";
    return std::nullopt;
  };
  EXPECT_EQ(itn_by_language("hola punto y coma punto", "es", 16, r), "hola ; .");
}

std::string tag_pass(std::string_view text, const char* name) { return std::string(text) + "|" + name; }

TEST_F(ItnDriversTest, WholeTextPipelinesRunPassesInOrder) {
  RuleSet r = rules;
  r.itn_ja.fraction = [](std::string_view t) { return tag_pass(t, "fraction"); };
  r.itn_ja.time = [](std::string_view t) { return tag_pass(t, "time"); };
  r.itn_ja.cardinal = [](std::string_view t) { return tag_pass(t, "cardinal"); };
  EXPECT_EQ(itn_by_language(" x ", "ja", 16, r), "x|fraction|time|cardinal");

  r.itn_zh.word_table = [](std::string_view t) { return tag_pass(t, "words"); };
  r.itn_zh.cardinal = [](std::string_view t) { return tag_pass(t, "cardinal"); };
  EXPECT_EQ(itn_by_language("y", "zh", 16, r), "y|words|cardinal");

  r.itn_hi.whitelist = [](std::string_view t) { return tag_pass(t, "whitelist"); };
  r.itn_hi.address = [](std::string_view t) { return tag_pass(t, "address"); };
  custom_rule_add("z", "CUSTOM");
  EXPECT_EQ(itn_by_language("z", "hi", 1, r), "z|whitelist|address");
}

TEST_F(ItnDriversTest, HindiPassesSeeDecomposedNukta) {
  RuleSet r = rules;
  r.itn_hi.cardinal = [](std::string_view t) { return std::string(t); };
  // U+0958 (qa) becomes U+0915 U+093C; U+095F (yya) becomes U+092F U+093C.
  EXPECT_EQ(itn_by_language("\xE0\xA5\x98 \xE0\xA5\x9F", "hi", 16, r),
            "\xE0\xA4\x95\xE0\xA4\xBC \xE0\xA4\xAF\xE0\xA4\xBC");
  EXPECT_EQ(decompose_hindi_nukta("\xE0\xA4\x95"), "\xE0\xA4\x95");
}

}  // namespace
}  // namespace txnorm

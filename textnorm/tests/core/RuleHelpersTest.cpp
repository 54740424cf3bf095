#include "textnorm/src/lib/RuleHelpers.h"

#include <gtest/gtest.h>

#include <map>

#include "textnorm/src/lib/Text.h"
#include "textnorm/src/lib/WordTables.h"
#include "textnorm/src/tn/shared/TnTextHelpers.h"

namespace txnorm {
namespace {

TEST(DigitReaders, ReadAsciiDigitsOnly) {
  struct Case {
    const char* text;
    const char* en;
    const char* es;
  };
  const Case cases[] = {
      {"", "", ""},
      {"abc", "", ""},
      {"a1b2", "one two", "uno dos"},
      {"007", "zero zero seven", "cero cero siete"},
      {"4x4", "four four", "cuatro cuatro"},
      {"\xD9\xA3" "9", "nine", "nueve"},  // U+0663 ARABIC-INDIC DIGIT THREE is dropped
  };
  for (const Case& c : cases) {
    EXPECT_EQ(en_digits_spoken(c.text), c.en) << c.text;
    EXPECT_EQ(es_digits_spoken(c.text), c.es) << c.text;
  }
}

// Stand-ins for the German number words, enough to exercise the year reader.
std::optional<__int128> fake_de_parse(std::string_view text) {
  static const std::map<std::string, int> values = {
      {"neunzehn", 19},       {"achtzig", 80},   {"vierundachtzig", 84}, {"zwanzig", 20},
      {"zweitausendzwanzig", 2020}, {"f\xC3\xBCnfhundert", 500}, {"hundert", 100},
      {"f\xC3\xBCnf", 5},     {"neunzehnhundert", 1900}, {"zweihundert", 200}};
  auto it = values.find(std::string(trim(text)));
  if (it == values.end()) return std::nullopt;
  return it->second;
}

std::string fake_de_split(std::string_view text) {
  if (text == "neunzehnvierundachtzig") return "neunzehn vierundachtzig";
  if (text == "zwanzigzweihundert") return "zwanzig zweihundert";
  return std::string(text);
}

TEST(GermanYear, CombinesCenturyAndRest) {
  RuleSet rules = core_rules();
  rules.itn_de.cardinal_parse = &fake_de_parse;
  rules.itn_de.number_words_split = &fake_de_split;
  struct Case {
    const char* text;
    std::optional<int> year;
  };
  const Case cases[] = {
      {"zweitausendzwanzig", 2020},
      {"neunzehnhundert", 1900},
      {"neunzehn vierundachtzig", 1984},
      {"neunzehnvierundachtzig", 1984},
      {"zwanzig f\xC3\xBCnf", 2005},
      {"f\xC3\xBCnfhundert", std::nullopt},          // one word that does not split
      {"f\xC3\xBCnf achtzig", std::nullopt},         // century below 10
      {"hundert achtzig", std::nullopt},             // century above 99
      {"zwanzigzweihundert", std::nullopt},          // rest not below 100
      {"neunzehn achtzig f\xC3\xBCnf", std::nullopt},  // three words
      {"neunzehn kilo", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(itn_de_year_value(c.text, rules), c.year) << c.text;
  EXPECT_EQ(itn_de_year_value("zweitausendzwanzig", core_rules()), std::nullopt);
}

TEST(WordTables, HoldTheirEntries) {
  const auto& de = tn_de_unit_words();
  EXPECT_EQ(de.size(), 35u);
  EXPECT_EQ(de.at("mi").plural, "meilen");
  EXPECT_EQ(de.at("mph").plural, "meilen pro stunde");
  EXPECT_EQ(de.at("\xC2\xB0" "C").singular, "grad celsius");
  EXPECT_TRUE(de.count("l") && de.count("L"));
  EXPECT_FALSE(de.count("kb"));

  const auto& ja = tn_ja_unit_words();
  EXPECT_EQ(ja.size(), 35u);
  EXPECT_EQ(ja.at("km/h"), "kiromeetoru mai ji");
  EXPECT_FALSE(ja.count("Kg"));

  EXPECT_EQ(itn_de_digit_words().size(), 13u);
  EXPECT_EQ(itn_de_digit_words()[4], "einer");
  EXPECT_EQ(itn_es_digit_words().size(), 11u);
  const auto& punct = itn_es_punctuation_words();
  ASSERT_EQ(punct.size(), 7u);
  // "punto y coma" is tried before "punto" and "coma".
  EXPECT_EQ(punct[3].first, "punto y coma");
  EXPECT_EQ(punct[6].second, "-");
  // Built once: every call gives the same table.
  EXPECT_EQ(&tn_de_unit_words(), &de);
}

TEST(TnTextHelpers, FiltersAndParses) {
  EXPECT_EQ(strip_commas("1,234,567"), "1234567");
  EXPECT_EQ(strip_commas(",,,"), "");
  EXPECT_EQ(strip_commas("\xE2\x82\xAC" "1,5"), "\xE2\x82\xAC" "15");
  EXPECT_EQ(keep_digits("a\xD9\xA3" "1b2"), "12");
  EXPECT_EQ(keep_number_chars("\xE2\x82\xAC" "1.234,50"), "1.234,50");
  EXPECT_FALSE(has_non_digit("123"));
  EXPECT_TRUE(has_non_digit("12a"));
  EXPECT_FALSE(has_non_digit(""));

  EXPECT_EQ(parse_u32("+5"), 5u);
  EXPECT_EQ(parse_u32("007"), 7u);
  EXPECT_EQ(parse_u32("4294967295"), 4294967295u);
  for (const char* bad : {"-5", "", "+", "-", "4294967296", "99999999999999999999", "1 2", "++1"}) {
    EXPECT_FALSE(parse_u32(bad).has_value()) << bad;
  }
}

TEST(TnTextHelpers, SortsByKeyLengthStably) {
  std::vector<std::pair<std::string, int>> rows = {{"m", 1}, {"km", 2}, {"cm", 3}, {"mm\xC2\xB2", 4}};
  auto sorted = sort_by_key_length_desc(rows);
  std::vector<int> order;
  for (const auto& row : sorted) order.push_back(row.second);
  EXPECT_EQ(order, (std::vector<int>{4, 2, 3, 1}));
}

}  // namespace
}  // namespace txnorm

#include "textnorm/src/itn/en/Cardinal.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "textnorm/src/itn/en/EnText.h"
#include "textnorm/src/itn/en/Tables.h"
#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

// A parser's answer as text, so that 128-bit values compare in the tables.
template <NumberParser Parser>
std::optional<std::string> parsed(std::string_view text) {
  auto value = Parser(text);
  if (!value) return std::nullopt;
  return en::to_decimal(*value);
}

TEST(EnglishCardinalParse, PlainParser) {
  test::expect_cases(parsed<&itn_en_cardinal_parse>, std::vector<Case>{
      {"", kNone},
      {"  \t ", kNone},
      {"a and", kNone},
      {"one hundred and five", "105"},
      {"a hundred", "100"},
      {"two thousand and twenty", "2020"},
      {"twenty one hundred", "2100"},
      {"twenty five hundred", "2500"},
      {"fifteen hundred", "1500"},
      {"twenty hundred", "2000"},
      {"nineteen hundred five", "1905"},
      {"nineteen hundred oh five", "1905"},
      {"twenty hundred ten", "2010"},
      {"ten hundred", "1000"},
      {"one hundred five", "105"},
      {"fifteen hundred twenty thousand", "21500"},
      {"five lakh", "500000"},
      {"two crore", "20000000"},
      {"one sextillion", "1000000000000000000000"},
      {"twenty-one", kNone},
      {"twenty one", "21"},
      {"oh", kNone},
      {"one oh", "10"},
      {"zero zero seven", "7"},
      {"oh seven", "7"},
      {"nineteen eighty four", "103"},
      {"twenty twenty", "40"},
      {"five five", "55"},
      {"thousand million", "1001000"},
      {"one thousand million", "1001000"},
      {"hundred", "100"},
      {"thousand", "1000"},
      {"zero thousand", "1000"},
      {"One Million", "1000000"},
      {"  twenty\u00A0three  ", "23"},
      {"twenty three apples", kNone},
      {"first", kNone},
      {"one point five", kNone},
  });
}

TEST(EnglishCardinalParse, PairedParserReadsGroupsBelowOneHundred) {
  test::expect_cases(parsed<&itn_en_cardinal_parse_paired>, std::vector<Case>{
      {"", kNone},
      {"nineteen eighty four", "1984"},
      {"twenty twenty", "2020"},
      {"twenty twenty one", "2021"},
      {"one twenty three", "123"},
      {"nineteen five", "195"},
      {"twenty zero", "200"},
      {"ten ten", "1010"},
      {"nineteen oh five", kNone},
      {"one two three", "123"},
      {"oh seven", "7"},
      {"twenty one", "21"},
      {"seven", "7"},
      {"one hundred twenty", "120"},
      {"nineteen hundred five", "1905"},
      {"twenty apples", kNone},
  });
}

// Digit runs and groups beyond the signed 128-bit range are no match.
TEST(EnglishCardinalParse, ValuesBeyondTheRangeAreNoMatch) {
  std::string forty_digits = "one";
  for (int i = 0; i < 39; ++i) forty_digits += " zero";
  EXPECT_FALSE(itn_en_cardinal_parse(forty_digits));
  EXPECT_FALSE(itn_en_cardinal_parse_paired(forty_digits));

  std::string thirty_zeros_then_ten;
  for (int i = 0; i < 30; ++i) thirty_zeros_then_ten += "zero ";
  thirty_zeros_then_ten += "one two three four five six seven eight nine zero";
  EXPECT_EQ(itn_en_cardinal_parse(thirty_zeros_then_ten), static_cast<__int128>(1234567890));

  // 2^127 - 1 has 39 digits; one more than it is out of range.
  const char* words[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
  auto spoken = [&](std::string_view digits) {
    std::string out;
    for (char d : digits) out += std::string(out.empty() ? "" : " ") + words[d - '0'];
    return out;
  };
  const std::string max = "170141183460469231731687303715884105727";
  const std::string above = "170141183460469231731687303715884105728";
  ASSERT_TRUE(itn_en_cardinal_parse(spoken(max)));
  EXPECT_EQ(en::to_decimal(*itn_en_cardinal_parse(spoken(max))), max);
  EXPECT_FALSE(itn_en_cardinal_parse(spoken(above)));

  // Twenty "hundred" in a row leave the range: refused, never wrapped.
  std::string hundreds = "nine";
  for (int i = 0; i < 20; ++i) hundreds += " hundred";
  EXPECT_FALSE(itn_en_cardinal_parse(hundreds));
  // Paired groups that concatenate beyond the range.
  std::string groups;
  for (int i = 0; i < 20; ++i) groups += "ninety nine ";
  EXPECT_FALSE(itn_en_cardinal_parse_paired(groups));
}

TEST(EnglishCardinalTag, WritesTheWholeSpan) {
  test::expect_cases(itn_en_cardinal_tag_plain, std::vector<Case>{
      {"zero", "zero"},
      {"Zero", "Zero"},
      {"twelve", "12"},
      {"Twelve", "Twelve"},
      {"TWELVE", "TWELVE"},
      {"Twelve apples", kNone},
      {"minus five", "-5"},
      {"Negative twenty", "-20"},
      {"minus zero", "-0"},
      {"minus", kNone},
      {"one million", "1000000"},
      {"  twenty three ", "23"},
      {"nineteen eighty four", "103"},
  });
  test::expect_cases(itn_en_cardinal_tag_paired, std::vector<Case>{
      {"nineteen eighty four", "1984"},
      {"minus twenty twenty", "-2020"},
  });
  EXPECT_FALSE(itn_en_cardinal_tag("five", nullptr));
}

// The parsers drop "and"; the tagger keeps a conjunction between two numbers
// or at the edge of its span rather than swallowing it.
TEST(EnglishCardinalTag, AndOnlyJoinsAfterAScaleWord) {
  test::expect_cases(itn_en_cardinal_tag_plain, std::vector<Case>{
      {"one hundred and five", "105"},
      {"two thousand and twenty", "2020"},
      {"a hundred", "100"},
      {"seven and eight", kNone},
      {"twelve and thirteen", kNone},
      {"and twelve", kNone},
      {"twelve and", kNone},
      {"minus one hundred and five", "-105"},
  });
  test::expect_cases(itn_en_cardinal_tag_paired, std::vector<Case>{
      {"nineteen and eighty", kNone},
      {"one hundred and twenty", "120"},
  });
}

TEST(EnglishNumberWords, DigitWordsAndWordLists) {
  const std::vector<std::pair<std::string, std::optional<char>>> digits = {
      {"zero", '0'}, {"o", '0'}, {"oh", '0'}, {"one", '1'}, {"nine", '9'},
      {"ten", std::nullopt}, {"Oh", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& [word, digit] : digits) EXPECT_EQ(itn_en_digit_word_value(word), digit) << word;

  EXPECT_EQ(itn_en_digit_words_to_digits({"one", "two", "three"}), "123");
  EXPECT_EQ(itn_en_digit_words_to_digits({"oh", "seven"}), "07");
  EXPECT_EQ(itn_en_digit_words_to_digits({}), "");

  std::vector<std::string_view> expected = {"one", "hundred", "five"};
  EXPECT_EQ(itn_en_number_words(" one hundred and  a five "), expected);
  // The accumulation checks no order; digit runs never reach it.
  EXPECT_EQ(itn_en_cardinal_parse_words({"five", "five"}), static_cast<__int128>(10));
  EXPECT_EQ(itn_en_cardinal_parse_words({"twenty", "twenty"}), static_cast<__int128>(40));
  EXPECT_FALSE(itn_en_cardinal_parse_words({}));
  EXPECT_EQ(itn_en_concat_numbers({19, 84}), "1984");
  EXPECT_EQ(itn_en_concat_numbers({}), "");
}

}  // namespace
}  // namespace txnorm

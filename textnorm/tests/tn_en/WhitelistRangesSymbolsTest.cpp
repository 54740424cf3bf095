#include <gtest/gtest.h>

#include "textnorm/src/tn/en/Mod.h"
#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

TEST(EnglishWhitelistRule, TableAndDottedCapitals) {
  test::expect_cases(tn_en_whitelist_expand, std::vector<Case>{
      {"Dr.", "doctor"},
      {"Dr", "doctor"},
      {" e.g. ", "for example"},
      {"401(k)", "four oh one k"},
      {"tv", "TV"},
      {"TV", kNone},
      {"dr.", kNone},
      {"U.S", "US"},
      {"U.K", "UK"},
      {"U.S.A", "USA"},
      {"U.S.", kNone},
      {"u.s", kNone},
      {"Dr.Smith", kNone},
      {"A", kNone},
  });
}

TEST(EnglishSectionRule, RomanNumerals) {
  test::expect_cases(tn_en_section_expand, std::vector<Case>{
      {"Chapter IV", "Chapter four"},
      {"part ii", "part two"},
      {"Part I", "Part one"},
      {"Section XII", "Section twelve"},
      {"article MCMXCIV", "article one thousand nine hundred ninety four"},
      {"class IIII", "class four"},
      {"class IC", "class ninety nine"},
      {"Henry VIII", "Henry eighth"},
      {"Louis XIV", "Louis fourteenth"},
      {"Henry V", kNone},
      {"Henry I", kNone},
      {"World War II", kNone},
      {"McDonald II", kNone},
      {"Chapter", kNone},
      {"Chapter ", kNone},
      {"Chapter 4", kNone},
  });
}

TEST(EnglishRangeRule, Ranges) {
  test::expect_cases(tn_en_range_expand, std::vector<Case>{
      {"mid-1990s", "mid nineteen nineties"},
      {"mid-", kNone},
      {"2+3", "two plus three"},
      {"3x4", "three x four"},
      {"$5-$10", "five dollars to ten dollars"},
      {"3:00-5:00", "three o'clock to five o'clock"},
      {"5-10 kg", "five to ten kilograms"},
      {"1980s-1990s", "nineteen eighties to nineteen nineties"},
      {"1990-1995", "nineteen ninety to nineteen ninety five"},
      {"1990-95", "nineteen ninety to ninety five"},
      {"2010-12", "twenty ten to twelve"},
      {"5-10", "five - ten"},
      {"5 - 10", "five - ten"},
      {"a-b", kNone},
      {"1+", kNone},
      {"2+a", kNone},
      {"2+3-4", kNone},  // the plus step decides
      {"10x", kNone},
      {"0x1F", kNone},
      {"$5-10", kNone},
  });
}

TEST(EnglishSymbolRule, SymbolTokens) {
  test::expect_cases(tn_en_symbol_expand, std::vector<Case>{
      {"AT&T", "AT and T"},
      {"B+", "B plus"},
      {"#1", "hash one"},
      {"@home", "at home"},
      {"x^2", "x circumflex two"},
      {"a/b", "a slash b"},
      {"abc123", "abc one two three"},
      {"\xC2\xA7" "12", "section one two"},
      {"\xE2\x82\xAC", "euro"},
      {"R2D2", kNone},
      {"and/or", kNone},
      {"AND/OR", kNone},
      {"na\xC3\xAFve", kNone},
      {"a b", kNone},
      {"abc", kNone},
      {"", kNone},
  });
}

}  // namespace
}  // namespace txnorm

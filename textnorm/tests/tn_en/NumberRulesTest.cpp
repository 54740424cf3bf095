#include <gtest/gtest.h>

#include "textnorm/src/tn/en/Mod.h"
#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

TEST(EnglishFractionRule, MixedNumbersAndFractions) {
  test::expect_cases(tn_en_fraction_expand, std::vector<Case>{
      {"2 1/2", "two and a half"},
      {"3 3/4", "three and three quarters"},
      {"1 1/3", "one and one third"},
      {"-1 1/2", "minus one and a half"},
      {"3/4", "three quarters"},
      {"1/2", "one half"},
      {"10 / 20", "ten twentieths"},
      {" 2 1/2 ", "two and a half"},
      {"1/2 cup", kNone},
      {"a 1/2", kNone},
      {"- 1/2", kNone},
      {"12", kNone},
  });
}

TEST(EnglishDigitGroupsRule, HyphenatedCodes) {
  test::expect_cases(tn_en_digit_groups_expand, std::vector<Case>{
      {"ABC-123-XYZ", "ABC one hundred twenty three, XYZ"},
      {"A-0042-B", "A forty two, B"},
      {"AB-12-cd", kNone},      // lower case: neither method
      {"12-34", kNone},         // one dash is no code, and too few digits
      {"AB-CD-EF", kNone},      // no digit part
      {"A--1", kNone},          // an empty part
      {"A-1B-2", kNone},        // a mixed part
  });
}

TEST(EnglishDigitGroupsRule, PhoneLikeGroups) {
  test::expect_cases(tn_en_digit_groups_expand, std::vector<Case>{
      {"(555) 123-4567", "five five five, one two three, four five six seven"},
      {"+1 555 123 4567", "plus one, five five five, one two three, four five six seven"},
      {"555.123.4567", "five five five, one two three, four five six seven"},
      {"123-4567", "one two three, four five six seven"},
      {"5551234567", kNone},    // no separator
      {"555-12", kNone},        // fewer than seven digits
      {"555-123-456x", kNone},  // another character
      {"+15551234567", kNone},  // the plus is no separator
  });
}

TEST(EnglishOrdinalRule, Suffixes) {
  test::expect_cases(tn_en_ordinal_expand, std::vector<Case>{
      {"1st", "first"},
      {"2nd", "second"},
      {"22nd", "twenty second"},
      {"111th", "one hundred eleventh"},
      {"113th", "one hundred thirteenth"},
      {"1,000th", "one thousandth"},
      {"0th", "zeroth"},
      {"21th", "twenty one th"},
      {"2st", "two st"},
      {"11st", "eleven st"},
      {"123th", "one two three th"},
      {"3RD", kNone},
      {"st", kNone},
      {"th", kNone},
      {"-1st", kNone},
      {"99999999999999999999th", kNone},
  });
}

TEST(EnglishDecimalRule, DecimalsAndScales) {
  test::expect_cases(tn_en_decimal_expand, std::vector<Case>{
      {"3.14", "three point one four"},
      {"0.05", "zero point zero five"},
      {"-2.5", "minus two point five"},
      {".5", "point five"},
      {"-.5", "minus point five"},
      {"1.5 million", "one point five million"},
      {"5 billion", "five billion"},
      {"5billion", "five billion"},
      {"-3 thousand", "minus three thousand"},
      {"2 quintillion", "two quintillion"},
      {"5 K", "five K"},
      {"2.5 K", "two point five K"},
      {"5K", kNone},
      {"5.", kNone},
      {"1.2.3", kNone},
      {"+3.5", kNone},
      {"42", kNone},
      {"billion", kNone},
      {"99999999999999999999.5", kNone},
  });
}

TEST(EnglishCardinalRule, NumbersAndCodes) {
  test::expect_cases(tn_en_cardinal_expand, std::vector<Case>{
      {"7", "seven"},
      {"2024", "two thousand twenty four"},
      {"12345", "one two three four five"},
      {"10000", "one zero zero zero zero"},
      {"12,345", "twelve thousand three hundred and forty five"},
      {"1,000", "one thousand"},
      {"007", "zero zero seven"},
      {"0", "zero"},
      {"-7", "minus seven"},
      {"-007", "minus seven"},
      {"-0", "minus zero"},
      {"1,2,3", "one hundred and twenty three"},
      {"+5", kNone},
      {"1.5", kNone},
      {"1 000", kNone},
      {"-", kNone},
      {",", kNone},
      {"", kNone},
      // Beyond the and-reading (2 × 10^21 and up): no answer rather than a wrong one.
      {"1,999,999,999,999,999,999,999", "nineteen hundred ninety nine quintillion nine hundred ninety "
                                        "nine quadrillion nine hundred ninety nine trillion nine hundred ninety "
                                        "nine billion nine hundred ninety nine million nine hundred ninety nine "
                                        "thousand nine hundred and ninety nine"},
      {"2,000,000,000,000,000,000,000", kNone},
      {"-99999999999999999999999999999999999999999", kNone},
  });
}

}  // namespace
}  // namespace txnorm

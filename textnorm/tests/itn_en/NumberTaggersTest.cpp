// Decimals, ordinals and fractions.
#include <gtest/gtest.h>

#include <vector>

#include "textnorm/src/itn/en/Decimal.h"
#include "textnorm/src/itn/en/Fraction.h"
#include "textnorm/src/itn/en/Ordinal.h"
#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

TEST(EnglishDecimalTag, PointAndScaleWords) {
  test::expect_cases(itn_en_decimal_tag, std::vector<Case>{
      {"one point five", "1.5"},
      {"zero point five", "0.5"},
      {"point five", ".5"},
      {"minus point five", "-.5"},
      {"negative one point five", "-1.5"},
      {"one point oh five", "1.05"},
      {"three point one four one five", "3.1415"},
      {"one point twenty five", "1.205"},
      {"one point twelve", "1.12"},
      {"one two point five", "12.5"},
      {"one hundred and five point two", "105.2"},
      {"one point five point six", kNone},
      {"one point", kNone},
      {"point", kNone},
      {"one point five and six", kNone},
      {"apples point five", kNone},
      {"five million", "5 million"},
      {"two thousand", "2 thousand"},
      {"One Point Five Million", "1.5 Million"},
      {"point five million", ".5 million"},
      {"minus one point five billion", "-1.5 billion"},
      {"three trillion", "3 trillion"},
      {"million", kNone},
      {"a million", kNone},
      {"minus five million", kNone},
      {"ten quintillion point five", "10000000000000000000.5"},
      {"  one point five  ", "1.5"},
  });
  EXPECT_EQ(itn_en_decimal_convert("point five"), ".5");
  EXPECT_FALSE(itn_en_decimal_convert("five"));
}

TEST(EnglishOrdinalTag, WordsAndSuffixes) {
  test::expect_cases(itn_en_ordinal_tag, std::vector<Case>{
      {"first", "1st"},
      {"second", "2nd"},
      {"third", "3rd"},
      {"fourth", "4th"},
      {"zeroth", "0th"},
      {"eleventh", "11th"},
      {"twelfth", "12th"},
      {"thirteenth", "13th"},
      {"twenty first", "21st"},
      {"twenty second", "22nd"},
      {"ninety ninth", "99th"},
      {"one hundred first", "101st"},
      {"one hundred and first", "101st"},
      {"one hundred eleventh", "111th"},
      {"one hundred twelfth", "112th"},
      {"one hundred twentieth", "120th"},
      {"one hundred twenty third", "123rd"},
      {"one thousand twentieth", "1020th"},
      {"twenty twelfth", kNone},
      {"twenty one first", kNone},
      {"hundredth", "100th"},
      {"one hundredth", "100th"},
      {"two thousandth", "2000th"},
      {"twenty one thousandth", "21000th"},
      {"one thousand one hundredth", "100100th"},
      {"a hundredth", kNone},
      {"First", "1st"},
      {"FIRST", "1st"},
      {"fifth,", kNone},
      {"ten quintillion first", "10000000000000000001st"},
      {"", kNone},
      {"apples", kNone},
  });
}

TEST(EnglishFractionTag, NumeratorAndDenominator) {
  test::expect_cases(itn_en_fraction_tag, std::vector<Case>{
      {"one half", "1/2"},
      {"three quarters", "3/4"},
      {"two thirds", "2/3"},
      {"one third", "1/3"},
      {"one quarter", "1/4"},
      {"five hundredths", "5/100"},
      {"two third", kNone},
      {"one thirds", "1/3"},
      {"one hundredth", kNone},
      {"zero halves", kNone},
      {"half", kNone},
      {"one second", kNone},
      {"a half", kNone},
      {"twenty five sixtieths", "25/60"},
      {"three billionths", "3/1000000000"},
      {"One Half", "1/2"},
      {"twenty first", kNone},
  });
}

}  // namespace
}  // namespace txnorm

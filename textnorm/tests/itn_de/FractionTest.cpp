#include "textnorm/src/itn/de/Fraction.h"

#include <gtest/gtest.h>

#include <vector>

#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

TEST(GermanFractionTag, SimpleFractions) {
  test::expect_cases(itn_de_fraction_tag, std::vector<Case>{
      {"drei viertel", "3/4"},
      {"ein halb", "1/2"},
      {"eine halbe", "1/2"},
      {"fünf achtel", "5/8"},
      {"zwei drittel", "2/3"},
      {"sieben zwölftel", "7/12"},
      {"drei zwanzigstel", "3/20"},
      {"neun hundertstel", "9/100"},
      {"null drittel", "0/3"},
      {"Drei Viertel", "3/4"},
      {"einundzwanzig hundertstel", "21/100"},
  });
}

TEST(GermanFractionTag, MultiWordDenominators) {
  test::expect_cases(itn_de_fraction_tag, std::vector<Case>{
      {"drei hundert zwanzigstel", "3/120"},
      // The multi-word denominator reading comes before the mixed number.
      {"zwei drei zwanzigstel", "2/23"},
  });
}

TEST(GermanFractionTag, MixedNumbersAndSigns) {
  test::expect_cases(itn_de_fraction_tag, std::vector<Case>{
      {"zwei drei viertel", "2 3/4"},
      {"eins ein halb", "1 1/2"},
      {"zehn drei achtel", "10 3/8"},
      {"minus drei viertel", "-3/4"},
      {"minus drei achtel", "-3/8"},
      {"minus zwei ein halb", "-2 1/2"},
  });
}

TEST(GermanFractionTag, Rejections) {
  test::expect_cases(itn_de_fraction_tag, std::vector<Case>{
      {"viertel", kNone},
      {"halb", kNone},
      {"drei vier", kNone},
      {"drei viertel liter", kNone},
      {"äpfel viertel", kNone},
      {"", kNone},
  });
}

TEST(GermanDenominatorValue, Words) {
  EXPECT_EQ(itn_de_denominator_value("halbem"), 2);
  EXPECT_EQ(itn_de_denominator_value("drittels"), 3);
  EXPECT_EQ(itn_de_denominator_value("dreissigstel"), 30);
  EXPECT_EQ(itn_de_denominator_value("nulltel"), 0);
  EXPECT_EQ(itn_de_denominator_value("zwanzigstels"), std::nullopt);
  EXPECT_EQ(itn_de_denominator_value("Viertel"), std::nullopt);  // exact lower-case words only
}

}  // namespace
}  // namespace txnorm

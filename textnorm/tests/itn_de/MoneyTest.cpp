#include "textnorm/src/itn/de/Money.h"

#include <gtest/gtest.h>

#include <vector>

#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

TEST(GermanMoneyTag, AmountBeforeCurrency) {
  test::expect_cases(itn_de_money_tag, std::vector<Case>{
      {"fünf euro", "€5"},
      {"hundert dollar", "$100"},
      {"drei pfund", "£3"},
      {"zwei euros", "€2"},
      {"einundzwanzig dollars", "$21"},
      {"Fünf Euro", "€5"},
      {"tausend euro", "€1000"},
      {"hundert millionen euro", "€100 millionen"},
  });
}

TEST(GermanMoneyTag, Subunits) {
  test::expect_cases(itn_de_money_tag, std::vector<Case>{
      {"fünf euro und fünfzig cent", "€5,50"},
      {"fünf euro fünfzig cent", "€5,50"},
      {"fünf dollars fünfzig cents", "$5,50"},
      {"fünf euro und fünf cent", "€5,05"},
      {"fünf dollar und fünfzig cents", "$5,50"},
      {"zwei pfund und zehn pence", "£2,10"},
      {"fünf euro und hundertfünfzig cent", "€5 und 150 cent"},
      {"fünf euro fünfzig", "€5,50"},
      {"zwanzig dollar neunundneunzig", "$20,99"},
  });
}

TEST(GermanMoneyTag, CentsOfAHundredOrMoreAreNoPartOfTheAmount) {
  // Written after a decimal comma they would name a different amount.
  test::expect_cases(itn_de_money_tag, std::vector<Case>{
      {"fünf euro hundertfünfzig cent", kNone},
      {"fünf euro hundertfünfzig", kNone},
  });
}

TEST(GermanMoneyTag, DecimalCommaAndScaleWords) {
  test::expect_cases(itn_de_money_tag, std::vector<Case>{
      {"drei komma neun neun euro", "€3,99"},
      {"drei komma fünfzig euro", kNone},
      {"fünf millionen euro", "€5 millionen"},
      {"zwei komma fünf millionen dollar", "$2,5 millionen"},
      {"eine milliarde euro", "€1 milliarde"},
      {"Fünf Millionen Euro", "€5 Millionen"},  // the scale word as spoken
      // Not a multiple of a million: the amount is read whole.
      {"eine milliarde fünfhundert millionen euro", "€1500000000"},
  });
}

TEST(GermanMoneyTag, CentsAlone) {
  test::expect_cases(itn_de_money_tag, std::vector<Case>{
      {"fünfzig cent", "€0,50"},
      {"fünf cent", "€0,05"},
      {"zwanzig pence", "£0,20"},
      {"hundertfünfzig cent", "150 cent"},
  });
}

TEST(GermanMoneyTag, Rejections) {
  test::expect_cases(itn_de_money_tag, std::vector<Case>{
      {"euro", kNone},
      {"fünfeuro", kNone},
      {"fünf yen", kNone},
      {"viele euro", kNone},
      {"", kNone},
  });
}

TEST(GermanMoneyParts, SuffixCentsAndDigitWords) {
  EXPECT_EQ(itn_de_money_suffix("fünf euro"), "€5");
  EXPECT_EQ(itn_de_money_suffix("euro"), std::nullopt);
  EXPECT_EQ(itn_de_money_cents("fünf pence"), "£0,05");
  EXPECT_EQ(itn_de_money_cents("cent"), std::nullopt);
  EXPECT_EQ(itn_de_digit_words("neun neun"), "99");
  EXPECT_EQ(itn_de_digit_words("null eins ein"), "011");
  EXPECT_EQ(itn_de_digit_words("eine"), std::nullopt);
  EXPECT_EQ(itn_de_digit_words(""), std::nullopt);
}

}  // namespace
}  // namespace txnorm

#include <gtest/gtest.h>

#include "textnorm/src/tn/de/Money.h"
#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

#define EURO "\xE2\x82\xAC"
#define POUND "\xC2\xA3"
#define YEN "\xC2\xA5"

TEST(GermanMoneyRule, SignsAndCodes) {
  test::expect_cases(tn_de_money_expand, std::vector<Case>{
      {"5" EURO, "fuenf euro"},
      {"5 " EURO, "fuenf euro"},
      {"5EUR", "fuenf euro"},
      {"5 EUR", "fuenf euro"},
      {EURO "5", "fuenf euro"},
      {"5,50 " EURO, "fuenf euro und fuenfzig cent"},
      {"12a" EURO, "zwoelf euro"},
      {"EUR", kNone},
      {EURO, kNone},
      {EURO " 0,01", "eins cent"},
      {EURO "0", "null euro"},
      {EURO "1,00", "ein euro"},
      {EURO "1", "ein euro"},
      {EURO "1 000", "eintausend euro"},
      {EURO "1.234.567", "ein euro und dreiundzwanzig cent"},
      {EURO "1.234,56", "eintausend zweihundertvierunddreissig euro und sechsundfuenfzig cent"},
      {POUND "3,50", "drei pfund und fuenfzig pence"},
      {POUND "1,01", "ein pfund und eins penny"},
      {YEN "100", "einhundert yen"},
      {"$20", "zwanzig dollar"},
      {"$0,5", "fuenfzig cent"},
      {"$5,05", "fuenf dollar und fuenf cent"},
      {"$5,999", "fuenf dollar und neunundneunzig cent"},
      {"$5,+5", kNone},  // a sign is outside the amount after a prefix
      {"5,+5" EURO, "fuenf euro und fuenf cent"},
      {"5,-5 EUR", "fuenf euro und minus fuenf cent"},
      {"5,5" EURO, "fuenf euro und fuenfzig cent"},
      {"$5,-", kNone},
      {"$5,a", kNone},
      {"$12a", kNone},
      {"5$", kNone},
      {"", kNone},
      {"$", kNone},
      {"$999999999999999", "neunhundertneunundneunzig billionen neunhundertneunundneunzig milliarden "
                           "neunhundertneunundneunzig millionen neunhundertneunundneunzigtausend "
                           "neunhundertneunundneunzig dollar"},
      {"$1000000000000000", kNone},
      {"$9223372036854775808", kNone},
  });
}

TEST(GermanMoneyRule, ScaleWords) {
  test::expect_cases(tn_de_money_expand, std::vector<Case>{
      {"$1.5 millionen", "eins komma fuenf millionen dollar"},
      {EURO "2,75 milliarden", "zwei komma sieben fuenf milliarden euro"},
      {EURO "5 millionen", "fuenf millionen euro"},
      {EURO "5millionen", "fuenf millionen euro"},
      {"$1 000 tausend", "eintausend tausend dollar"},
      {POUND "3 billiarden", "drei billiarden pfund"},
      {"$1.2.3 million", "eins komma zwei drei million dollar"},
      {"$.5 millionen", kNone},  // the integer part must not be empty
      {"$1 0,5 millionen", kNone},  // nor hold a space
      {"$x millionen", kNone},
      {"$1000000000000000 tausend", kNone},
  });
}

}  // namespace
}  // namespace txnorm

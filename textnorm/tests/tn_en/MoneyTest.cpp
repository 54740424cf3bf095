#include <gtest/gtest.h>

#include "textnorm/src/tn/en/Money.h"
#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

TEST(EnglishMoneyRule, PlainAmounts) {
  test::expect_cases(tn_en_money_expand, std::vector<Case>{
      {"$5", "five dollars"},
      {"$1", "one dollar"},
      {"$0", "zero dollars"},
      {"$0.00", "zero dollars"},
      {"$3.50", "three dollars fifty cents"},
      {"$0.5", "fifty cents"},
      {"$.05", "five cents"},
      {"$1.5", "one dollar fifty cents"},
      {"$1.05", "one dollar five cents"},
      {"$1.01", "one dollar one cent"},
      {"$1.500", "one dollar fifty cents"},
      {"$1.0", "one dollar"},
      {"$5.00", "five dollars"},
      {"$1.125", "one point one two five dollars"},
      {"$.125", "point one two five dollars"},
      {"$1.1230", "one point one two three zero dollars"},
      {"$1,000,000", "one million dollars"},
      {"$1,005", "one thousand and five dollars"},
      {"$1250", "one thousand two hundred and fifty dollars"},
      {"US$5", "five us dollars"},
      {"\xE2\x82\xAC" "1.50", "one euro fifty cents"},
      {"\xC2\xA3" "1.01", "one pound one penny"},
      {"\xC2\xA3" "2.02", "two pounds two pence"},
      {"\xC2\xA5" "1", "one yen"},
      {"\xC2\xA5" "100", "one hundred yen"},
      {"\xE2\x82\xA9" "2", "two won"},
      {"$ 5", "five dollars"},
  });
}

TEST(EnglishMoneyRule, ScalesAndRates) {
  test::expect_cases(tn_en_money_expand, std::vector<Case>{
      {"$5m", "five million dollars"},
      {"$1m", "one million dollars"},
      {"$5M", "five million dollars"},
      {"$5 k", "five thousand dollars"},
      {"$1 billion", "one billion dollars"},
      {"$2 trillion", "two trillion dollars"},
      {"\xE2\x82\xAC" "2.5m", "two point five million euros"},
      {"\xC2\xA3" "2.5m", "two point five million pounds"},
      {"$1.2m", "one point two million dollars"},
      {"$1,200.5m", kNone},
      {"$5 Million", kNone},
      {"$2.5bn", kNone},
      {"$12/hr", "twelve dollars per hour"},
      {"$5/hr", "five dollars per hour"},
      {"$1.50/wk", "one dollar fifty cents per week"},
      {"$5 / d", "five dollars per day"},
      {"$5/h", kNone},
      {"$5/Hr", kNone},
  });
}

TEST(EnglishMoneyRule, NotMoney) {
  test::expect_cases(tn_en_money_expand, std::vector<Case>{
      {"$", kNone},
      {"US$", kNone},
      {"\xC2\xA3   ", kNone},
      {"5$", kNone},
      {"USD 5", kNone},
      {"5 dollars", kNone},
      {"-$5", kNone},
      {"$-5", kNone},
      {"$abc", kNone},
      {"$,", kNone},
      {"$99999999999999999999", kNone},
      {"", kNone},
  });
}

TEST(EnglishMoneyRule, AmountWords) {
  EXPECT_EQ(en_money_amount_words(1005), "one thousand and five");
  EXPECT_EQ(en_money_amount_words(1250), "one thousand two hundred and fifty");
  EXPECT_EQ(en_money_amount_words(2000000), "two million");
  EXPECT_EQ(en_money_amount_words(105), "one hundred and five");
  EXPECT_EQ(en_money_amount_words(0), "zero");
  EXPECT_EQ(en_money_amount_words(-5), "minus five");
}

}  // namespace
}  // namespace txnorm

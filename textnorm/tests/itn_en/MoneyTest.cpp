#include "textnorm/src/itn/en/Money.h"

#include <gtest/gtest.h>

#include <vector>

#include "textnorm/src/itn/en/EnText.h"
#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

TEST(EnglishMoneyTag, Dollars) {
  test::expect_cases(itn_en_money_tag, std::vector<Case>{
      {"one dollar", "$1"},
      {"five dollars", "$5"},
      {"one dollars", kNone},
      {"a dollar", kNone},
      {"twenty five hundred dollars", "$2500"},
      {"five twenty dollars", "$520"},
      {"a hundred dollars", "$100"},
      {"one thousand five hundred dollars", "$1500"},
      {"Twenty Three Dollars", "$23"},
      {"apples dollars", kNone},
  });
}

TEST(EnglishMoneyTag, DollarsAndCents) {
  test::expect_cases(itn_en_money_tag, std::vector<Case>{
      {"five dollars and twenty five cents", "$5.25"},
      {"one dollar and one cent", "$1.01"},
      {"five united states dollars and ten cents", "$5.10"},
      {"five dollars and one hundred twenty cents", "$5.120"},
      {"twenty dollars fifty", "$20.50"},
      {"twenty dollars and fifty", "$20.50"},
      {"five dollars five cents", "$5.05"},
      {"twenty dollars zero", kNone},
      {"twenty dollars one hundred", kNone},
      {"apples dollars and five cents", kNone},
  });
}

TEST(EnglishMoneyTag, DecimalDollarsAndCentsAlone) {
  test::expect_cases(itn_en_money_tag, std::vector<Case>{
      {"one point five dollars", "$1.5"},
      {"one point zero five dollars", "$1.05"},
      {"point five dollars", "$.5"},
      {"one point twenty five dollars", kNone},
      {"fifty cents", "$0.50"},
      {"five cents", "$0.05"},
      {"one cent", "$0.01"},
      {"two cent", kNone},
  });
}

TEST(EnglishMoneyTag, LargeAmountsAndOtherCurrencies) {
  test::expect_cases(itn_en_money_tag, std::vector<Case>{
      {"five million dollars", "$5 million"},
      {"Five Million Dollars", "$5 Million"},
      {"one point five billion dollars", "$1.5 billion"},
      {"two trillion dollars", "$2 trillion"},
      {"five million won", "\u20A95 million"},
      {"two billion yen", "\u00A52 billion"},
      {"Two Billion Yen", "\u00A52 billion"},
      {"three trillion yuan", "3 trillion yuan"},
      {"one point five million yuan", "1.5 million yuan"},
      {"one point five million won", kNone},
      {"five thousand won", kNone},
  });
}

TEST(EnglishMoneyTag, AmountAndDigitReaders) {
  auto amount = [](std::string_view text) -> std::optional<std::string> {
    auto value = itn_en_money_amount_parse(text);
    if (!value) return std::nullopt;
    return en::to_decimal(*value);
  };
  test::expect_cases(amount, std::vector<Case>{
      {"five twenty", "520"},
      {"one fifty", "150"},
      {"twenty five hundred", "2500"},
      {"a hundred", "100"},
      {"five five", "55"},
      {"apples", kNone},
  });
  test::expect_cases(itn_en_money_digit_words, std::vector<Case>{
      {"zero five", "05"},
      {"oh o one", "001"},
      {"", ""},
      {"twenty five", kNone},
  });
}

}  // namespace
}  // namespace txnorm

#include <gtest/gtest.h>

#include "textnorm/src/tn/en/Alphanumeric.h"
#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

TEST(EnglishAlphanumericRule, Codes) {
  test::expect_cases(tn_en_alphanumeric_expand, std::vector<Case>{
      {"A4", "A four"},
      {"MP3", "MP three"},
      {"B2B", "B two B"},
      {"B52", "B fifty two"},
      {"4x4", "four x four"},
      {"50%", "fifty percent"},
      {"$5", "dollar five"},
      {"R&D2", "R and D two"},
      {"A++11", "A plus plus eleven"},
      {"#1", "hash one"},
      {"\xE2\x82\xAC" "20", "euro twenty"},
      {"COVID-19", "COVID-nineteen"},
      {"I-95", "I-ninety five"},
      {"-5", "-five"},
      {"5-", "five-"},
      {"3-5", "three-five"},
      {"24/7", "twenty four/seven"},
      {"2024", "two thousand twenty four"},
      {"12345", "one two three four five"},
      {"007", "zero zero seven"},
      {"A007", "A zero zero seven"},
      {"A300", "A three hundred"},
      {"A380", "A three eight zero"},
      {"X1000", "X one thousand"},
      {"X1001", "X one zero zero one"},
  });
}

TEST(EnglishAlphanumericRule, PerRatiosAndRefusals) {
  test::expect_cases(tn_en_alphanumeric_expand, std::vector<Case>{
      {"60/s", "sixty per S"},
      {"100/H", "one hundred per H"},
      {"60/sec", "sixty/sec"},
      {"a/5", "a/five"},
      {"99999999999999999999/s", kNone},
      {"CO2", kNone},
      {"H2", kNone},
      {"A1", kNone},
      {"AB1", kNone},
      {"ABC", kNone},
      {"A 4", kNone},
      {"4.5", kNone},
      {"A4!", kNone},
      {"na\xC3\xAFve1", kNone},
      {"", kNone},
  });
}

}  // namespace
}  // namespace txnorm

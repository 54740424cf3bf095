#include "textnorm/src/itn/de/Decimal.h"

#include <gtest/gtest.h>

#include <vector>

#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

TEST(GermanDecimalTag, WithComma) {
  test::expect_cases(itn_de_decimal_tag, std::vector<Case>{
      {"drei komma eins vier", "3,14"},
      {"eins komma fünf", "1,5"},
      {"null komma null fünf", "0,05"},
      {"komma fünf", "0,5"},
      {"zehn komma null", "10,0"},
      {"minus null komma fünf", "-0,5"},
      {"minus drei komma fünf", "-3,5"},
      {"zweiundzwanzig komma null null", "22,00"},
  });
}

TEST(GermanDecimalTag, ScaleWordAfterTheDigits) {
  test::expect_cases(itn_de_decimal_tag, std::vector<Case>{
      {"zwei komma fünf millionen", "2,5 millionen"},
      {"eins komma zwei milliarden", "1,2 milliarden"},
      {"drei komma fünf tausend", "3,5 tausend"},
      {"Zwei Komma Fünf Millionen", "2,5 Millionen"},
  });
}

TEST(GermanDecimalTag, DigitsAreOneWordEach) {
  test::expect_cases(itn_de_decimal_tag, std::vector<Case>{
      {"drei komma zweiundzwanzig", kNone},
      {"drei komma fünfzehn", kNone},
      {"drei komma", kNone},
      {"zwei komma eine", kNone},
      {"äpfel komma fünf", kNone},
  });
}

TEST(GermanDecimalTag, NumberBeforeScaleWord) {
  test::expect_cases(itn_de_decimal_tag, std::vector<Case>{
      {"zwei millionen", "2 millionen"},
      {"eine milliarde", "1 milliarde"},
      {"zweihundert billionen", "200 billionen"},
      {"dreitausend millionen", "3000 millionen"},
      {"hundert billionen", kNone},  // a lone scale word does not parse
      {"millionen", kNone},
      {"zwei tausend", kNone},
      // A number holding a group of a million or more is no multiplier of the
      // last scale word: left to the cardinal tagger.
      {"eine milliarde fünfhundert millionen", kNone},
  });
}

}  // namespace
}  // namespace txnorm

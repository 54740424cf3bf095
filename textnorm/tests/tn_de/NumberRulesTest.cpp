#include <gtest/gtest.h>

#include "textnorm/src/tn/de/Mod.h"
#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

TEST(GermanWhitelistRule, ExactAbbreviations) {
  test::expect_cases(tn_de_whitelist_expand, std::vector<Case>{
      {"z.B.", "zum beispiel"},
      {" z.B. ", "zum beispiel"},
      {"Z.B.", kNone},
      {"Dr.", "doktor"},
      {"Dr", "doktor"},
      {"GmbH", "gesellschaft mit beschraenkter haftung"},
      {"Tel.", "telefon"},
      {"Jr", kNone},
      {"", kNone},
  });
}

TEST(GermanDecimalRule, CommaDecimals) {
  test::expect_cases(tn_de_decimal_expand, std::vector<Case>{
      {"3,14", "drei komma eins vier"},
      {",5", "null komma fuenf"},
      {"-,5", "minus null komma fuenf"},
      {"-0,5", "minus null komma fuenf"},
      {"-12,05", "minus zwoelf komma null fuenf"},
      {"2,5 millionen", "zwei komma fuenf millionen"},
      {"1,5tausend", "eins komma fuenf tausend"},
      {"1,5 billiarden", "eins komma fuenf billiarden"},
      {"3,1a", kNone},
      {"3,", kNone},
      {"3.14", kNone},
      {"millionen", kNone},
      {"--3,1", kNone},
      {"1,2,3", kNone},
      {"", kNone},
      {"9223372036854775807,5", kNone},   // no reading from 10^15
      {"9223372036854775808,5", kNone},   // overflow
      {"999999999999999,9", "neunhundertneunundneunzig billionen neunhundertneunundneunzig milliarden "
                            "neunhundertneunundneunzig millionen neunhundertneunundneunzigtausend "
                            "neunhundertneunundneunzig komma neun"},
  });
}

TEST(GermanOrdinalRule, DigitsWithPeriod) {
  test::expect_cases(tn_de_ordinal_expand, std::vector<Case>{
      {"1.", "erste"},
      {"8.", "achte"},
      {"9.", "neunte"},
      {"12.", "zwoelfte"},
      {"19.", "neunzehnte"},
      {"20.", "zwanzigste"},
      {"21.", "einundzwanzigste"},
      {"100.", "einhundertste"},
      {"0.", kNone},
      {".", kNone},
      {"3", kNone},
      {"+3.", kNone},
      {"4294967296.", kNone},
  });
}

TEST(GermanCardinalRule, GroupedAndSigned) {
  test::expect_cases(tn_de_cardinal_expand, std::vector<Case>{
      {"1.000.000", "eine million"},
      {"1 000", "eintausend"},
      {"1\xC2\xA0" "000", "eintausend"},
      {"-42", "minus zweiundvierzig"},
      {"0", "null"},
      {"-", kNone},
      {"1,5", kNone},
      {"12a", kNone},
      {"", kNone},
      {"999.999.999.999.999", "neunhundertneunundneunzig billionen neunhundertneunundneunzig milliarden "
                              "neunhundertneunundneunzig millionen neunhundertneunundneunzigtausend "
                              "neunhundertneunundneunzig"},
      {"1.000.000.000.000.000", kNone},
      {"9223372036854775807", kNone},
      {"-9223372036854775808", kNone},
      {"99999999999999999999", kNone},
  });
}

}  // namespace
}  // namespace txnorm

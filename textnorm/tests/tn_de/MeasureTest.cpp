#include <gtest/gtest.h>

#include "textnorm/src/tn/de/Measure.h"
#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

TEST(GermanMeasureRule, NumbersWithUnits) {
  test::expect_cases(tn_de_measure_expand, std::vector<Case>{
      {"5 km", "fuenf kilometer"},
      {"5km", "fuenf kilometer"},
      {"5 m", "fuenf meter"},
      {"5m", kNone},
      {"1 kg", "ein kilogramm"},
      {"1 h", "ein stunde"},
      {"2 h", "zwei stunden"},
      {"-1 \xC2\xB0" "C", "minus ein grad celsius"},
      {"-3 \xC2\xB0" "C", "minus drei grad celsius"},
      {"1,0 h", "eins komma null stunden"},
      {",5 l", "null komma fuenf liter"},
      {"2,5 kg", "zwei komma fuenf kilogramm"},
      {"1 L", "ein liter"},
      {"100%", "einhundert prozent"},
      {"100 %", "einhundert prozent"},
      {"1.234,5 km", kNone},
      {"10 mph", "zehn meilen pro stunde"},
      {"1 mph", "ein meile pro stunde"},
      {"5 km/h", "fuenf kilometer pro stunde"},
      {"5xkm", kNone},
      {"km", kNone},
      {"ca. 5 km", "null komma fuenf kilometer"},
      {"1 000 m", "eintausend meter"},
      {"3 GHz", "drei gigahertz"},
      {"", kNone},
      {"999999999999999 m", "neunhundertneunundneunzig billionen neunhundertneunundneunzig milliarden "
                            "neunhundertneunundneunzig millionen neunhundertneunundneunzigtausend "
                            "neunhundertneunundneunzig meter"},
      {"1000000000000000 m", kNone},
      {"99999999999999999999 km", kNone},
  });
}

TEST(GermanMeasureRule, UnitBoundaries) {
  EXPECT_TRUE(tn_de_unit_matches("5 m", "m"));
  EXPECT_FALSE(tn_de_unit_matches("5m", "m"));
  EXPECT_TRUE(tn_de_unit_matches("m", "m"));
  EXPECT_TRUE(tn_de_unit_matches("5km", "km"));
  EXPECT_FALSE(tn_de_unit_matches("5xkm", "km"));
  EXPECT_FALSE(tn_de_unit_matches("5 km", "m"));
  EXPECT_TRUE(tn_de_unit_matches("5\xC2\xB0" "C", "\xC2\xB0" "C"));
}

}  // namespace
}  // namespace txnorm

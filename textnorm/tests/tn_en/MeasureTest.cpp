#include <gtest/gtest.h>

#include "textnorm/src/tn/en/Measure.h"
#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

TEST(EnglishMeasureRule, UnitSuffixBoundary) {
  EXPECT_TRUE(en_unit_suffix_fits("m", "m"));
  EXPECT_TRUE(en_unit_suffix_fits("5 m", "m"));
  EXPECT_FALSE(en_unit_suffix_fits("5m", "m"));
  EXPECT_TRUE(en_unit_suffix_fits("5km", "km"));
  EXPECT_TRUE(en_unit_suffix_fits("50%", "%"));
  EXPECT_TRUE(en_unit_suffix_fits("5m\xC2\xB3", "m\xC2\xB3"));
  EXPECT_FALSE(en_unit_suffix_fits("5xkm", "km"));
  EXPECT_FALSE(en_unit_suffix_fits("km", "kmh"));
}

TEST(EnglishMeasureRule, UnitForm) {
  test::expect_cases(tn_en_measure_expand, std::vector<Case>{
      {"5 kg", "five kilograms"},
      {"1 kg", "one kilogram"},
      {"5 m", "five meters"},
      {"5m", kNone},
      {"5km", "five kilometers"},
      {"30\xC2\xB0" "C", "thirty degrees Celsius"},
      {"30 C", "thirty degrees Celsius"},
      {"30C", kNone},
      {"10 mm\xC2\xB3", "ten cubic millimeters"},
      {"1990 s", kNone},
      {"1995 s", "one thousand nine hundred and ninety five seconds"},
      {"5 s", "five seconds"},
      {"5 Million kg", "five million kilograms"},
      {"1.5 million km", kNone},
      {"-5 kg", "minus five kilograms"},
      {"-1 kg", "minus one kilogram"},
      {"-1 m", "minus one meter"},
      {"- 5 kg", "minus five kilograms"},
      {"-2.5 \xC2\xB0" "C", "minus two point five degrees Celsius"},
      {"1,000 km", "one thousand kilometers"},
      {"1.5 km", "one point five kilometers"},
      {"1.0 kg", "one point zero kilograms"},
      {".5 kg", "zero point five kilograms"},
      {"1.2.3 kg", kNone},
      {"0 %", "zero percent"},
      {"50%", "fifty percent"},
      {"kg", kNone},
      {"100 sq ft", "one hundred square feet"},
      {"3 psi", "three p s i"},
      {"105 lbs", "one hundred and five pounds"},
      {"5 KM", kNone},
      {"99999999999999999999999 kg", kNone},  // beyond the and-reading
  });
}

TEST(EnglishMeasureRule, HyphenDimensionAndRateForms) {
  test::expect_cases(tn_en_measure_expand, std::vector<Case>{
      {"2.5-inch", "two point five inch"},
      {"1.5x", "one point five x"},
      {"1.5X", "one point five x"},
      {"5-inch", kNone},
      {"10-15 kg", kNone},
      {"2.5-", kNone},
      {"10x20 m2", "ten by twenty square meters"},
      {"10X20 km\xC2\xB2", "ten by twenty square kilometers"},
      {"10 m2", kNone},
      {"10 x 20 m2", kNone},
      {"10x20 cm3", kNone},
      {"x20 m2", kNone},
      {"100 km/hr", "one hundred kilometers per hour"},
      {"10 m/s", "ten meters per second"},
      {"5 kg/m", "five kilograms per meter"},
      {"5/kg", "five per kilogram"},
      {"1.5/kg", kNone},
      {"5/xyz", kNone},
  });
}

}  // namespace
}  // namespace txnorm

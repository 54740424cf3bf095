#include "textnorm/src/itn/en/Measure.h"

#include <gtest/gtest.h>

#include <vector>

#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

TEST(EnglishMeasureTag, NumberAndUnit) {
  test::expect_cases(itn_en_measure_tag, std::vector<Case>{
      {"five kilometers", "5 km"},
      {"two point five kilometers", "2.5 km"},
      {"minus five degrees celsius", "-5 \u00B0C"},
      {"twenty degrees fahrenheit", "20 \u00B0F"},
      {"five percent", "5 %"},
      {"five megabytes", "5 mb"},
      {"five mega bytes", "5 mb"},
      {"five bytes", "5 b"},
      {"three kilo watt hours", "3 kWh"},
      {"two micrometers", "2 \u03BCm"},
      {"one hundred watts", "100 W"},
      {"Five Kilometers", "5 km"},
      {"five seconds", kNone},
      {"five newtons", kNone},
      {"apples kilometers", kNone},
      {"kilometers", kNone},
  });
}

TEST(EnglishMeasureTag, RatesAreasAndVolumes) {
  test::expect_cases(itn_en_measure_tag, std::vector<Case>{
      {"sixty miles per hour", "60 mph"},
      {"five kilometers per hour", "5 km/h"},
      {"ten meters per second", "10 m/s"},
      {"two liters per minute", "2 l/min"},
      {"five kilometers per megabyte", "5 km/mb"},
      {"five square feet", "5 sq ft"},
      {"five square meters", "5 m\u00B2"},
      {"two square miles", "2 sq mi"},
      {"three cubic meters", "3 m\u00B3"},
      {"five per square meter", "5 /m\u00B2"},
      {"five per cubic meter", "5 /m\u00B3"},
      {"two kilograms force per square centimeter", "2 kgf/cm\u00B2"},
      {"minus five miles per hour", "-5 mph"},
      {"five kilometers per fortnight", kNone},
      {"five square parsecs", kNone},
  });
}

TEST(EnglishMeasureTag, UnitLookupAndSplit) {
  test::expect_cases(itn_en_measure_unit_lookup, std::vector<Case>{
      {"hours", "h"},
      {"hour", "h"},
      {"mile", "mi"},
      {" meters ", "m"},
      {"second", "s"},
      {"litres", "l"},
      {"deci meter", "dm"},
      {"kilo watt hour", "kWh"},
      {"fortnight", kNone},
  });
  auto split = itn_en_measure_split("minus two point five kilograms");
  ASSERT_TRUE(split);
  EXPECT_EQ(split->first, "-2.5");
  EXPECT_EQ(split->second, "kg");
  EXPECT_FALSE(itn_en_measure_split("five apples"));
}

}  // namespace
}  // namespace txnorm

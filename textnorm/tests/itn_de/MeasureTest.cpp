#include "textnorm/src/itn/de/Measure.h"

#include <gtest/gtest.h>

#include <vector>

#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

TEST(GermanMeasureTag, PlainUnits) {
  test::expect_cases(itn_de_measure_tag, std::vector<Case>{
      {"fünf kilometer", "5 km"},
      {"zehn millimeter", "10 mm"},
      {"zwei tonnen", "2 t"},
      {"eine stunde", "1 h"},
      {"fünf minuten", "5 min"},
      {"drei kilowattstunden", "3 kwh"},
      {"sechs fuß", "6 ft"},
      {"sechs fuss", "6 ft"},
      {"zwei mikrometer", "2 μm"},
      {"fünfkilometer", "5 km"},
      {"Fünf Kilometer", "5 km"},
  });
}

TEST(GermanMeasureTag, NumbersInFrontOfTheUnit) {
  test::expect_cases(itn_de_measure_tag, std::vector<Case>{
      {"drei komma fünf kilogramm", "3,5 kg"},
      {"zwei millionen tonnen", "2 millionen t"},
      {"null meter", "0 m"},
      {"drei viertel liter", "3/4 l"},
      {"zwei ein halb stunden", "2 1/2 h"},
      {"minus fünf volt", "-5 v"},
      {"minus drei komma fünf meter", "-3,5 m"},
      {"eine milliarde fünfhundert millionen tonnen", "1500000000 t"},
  });
}

TEST(GermanMeasureTag, SpeedAreaVolumeAndPerUnit) {
  test::expect_cases(itn_de_measure_tag, std::vector<Case>{
      {"hundert kilometer pro stunde", "100 km/h"},
      {"zehn meter pro sekunde", "10 m/s"},
      {"fünf pro sekunde", "5 /s"},
      {"zwanzig pro quadrat meter", "20 /m²"},
      {"fünfzig quadrat meter", "50 m²"},
      {"drei kubik meter", "3 m³"},
      {"zwei quadrat kilometer", "2 km²"},
      {"zehn kubik zentimeter", "10 cm³"},
  });
}

TEST(GermanMeasureTag, Rejections) {
  test::expect_cases(itn_de_measure_tag, std::vector<Case>{
      {"meter", kNone},
      {"fünf grad", kNone},
      {"parameter", kNone},
      {"viele kilometer", kNone},
      {"", kNone},
  });
}

TEST(GermanMeasureNumber, Forms) {
  EXPECT_EQ(itn_de_measure_number(""), std::nullopt);
  EXPECT_EQ(itn_de_measure_number("drei viertel"), "3/4");
  EXPECT_EQ(itn_de_measure_number("eins komma fünf"), "1,5");
  EXPECT_EQ(itn_de_measure_number("eins komma zehn"), std::nullopt);
  EXPECT_EQ(itn_de_measure_number("zwei milliarden"), "2 milliarden");
  EXPECT_EQ(itn_de_measure_number("dreihundert"), "300");
  EXPECT_EQ(itn_de_measure_number("null"), "0");
  EXPECT_EQ(itn_de_measure_number("viele"), std::nullopt);
}

}  // namespace
}  // namespace txnorm

#include <gtest/gtest.h>

#include "textnorm/src/tn/es/Measure.h"
#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

TEST(SpanishMeasureRule, NumbersWithUnits) {
  test::expect_cases(tn_es_measure_expand, std::vector<Case>{
      {"5 km", "cinco kilometros"},
      {"5km", "cinco kilometros"},
      {"1 km", "un kilometro"},
      {"21 kg", "veintiun kilogramos"},
      {"1 h", "un hora"},
      {"5 m", "cinco metros"},
      {"5m", kNone},
      {"100 km/h", "cien kilometros por hora"},
      {"50%", "cincuenta por ciento"},
      {"50 %", "cincuenta por ciento"},
      {"1%", "un por ciento"},
      {"-3 \xC2\xB0" "C", "menos tres grados celsius"},
      {"- 3 \xC2\xB0" "C", "menos tres grados celsius"},
      {"-1 \xC2\xB0" "C", "menos un grado celsius"},
      {"2,5 l", "dos coma cinco litros"},
      {"1,0 kg", "uno coma cero kilogramos"},
      {"0.5 km", "cero coma cinco kilometros"},
      {",5 km", "cero coma cinco kilometros"},
      {"1.000 km", "uno coma cero cero cero kilometros"},
      {"1.000.000 km", kNone},
      {"1 000 km", "mil kilometros"},
      {"abc 5 km", "cinco kilometros"},
      {"xkm", kNone},
      {"km", kNone},
      {"5 KM", kNone},
      {"2 L", "dos litros"},
      {"3 GHz", "tres gigahercios"},
      {"", kNone},
      {"9223372036854775808 km", kNone},
  });
  EXPECT_TRUE(es_unit_fits_end("5 m", "m"));
  EXPECT_FALSE(es_unit_fits_end("5m", "m"));
  EXPECT_TRUE(es_unit_fits_end("50%", "%"));
  EXPECT_FALSE(es_unit_fits_end("xkm", "km"));
}

}  // namespace
}  // namespace txnorm

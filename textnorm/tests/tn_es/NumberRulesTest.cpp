#include <gtest/gtest.h>

#include "textnorm/src/tn/es/Mod.h"
#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

TEST(SpanishWhitelistRule, ExactAbbreviations) {
  test::expect_cases(tn_es_whitelist_expand, std::vector<Case>{
      {"Dr.", "doctor"},
      {" Dra ", "doctora"},
      {"dr.", kNone},
      {"S.A.", "sociedad anonima"},
      {"p.ej.", "por ejemplo"},
      {"No", "numero"},
      {"Dr. P\xC3\xA9rez", kNone},
      {"", kNone},
  });
}

TEST(SpanishTimeRule, ClockTimes) {
  test::expect_cases(tn_es_time_expand, std::vector<Case>{
      {"0:00", "medianoche"},
      {"12:00", "mediodia"},
      {"3:00", "tres en punto"},
      {"15:30", "quince treinta"},
      {"3:05", "tres cinco"},
      {"0:05", "cero cinco"},
      {" 3 : 15 ", "tres quince"},
      {"24:00", kNone},
      {"3:60", kNone},
      {"3:5:0", kNone},
      {"a:30", kNone},
      {"3:", kNone},
      {"+3:15", kNone},
      {"4294967296:00", kNone},
  });
}

TEST(SpanishOrdinalRule, EndingsAndGender) {
  test::expect_cases(tn_es_ordinal_expand, std::vector<Case>{
      {"1.o", "primero"},
      {"1.a", "primera"},
      {"1er", "primero"},
      {"1.er", "primero"},
      {"2os", "segundo"},
      {"2.os", "segundo"},
      {"3as", "tercera"},
      {"3.as", "tercera"},
      {"11.a", "undecima"},
      {"20o", "vigesimo"},
      {"5a", "quinta"},
      {"21.a", "veintiuno"},
      {"0.o", kNone},
      {".o", kNone},
      {"1\xC2\xBA", kNone},
      {"1\xC2\xAA", kNone},
      {"x.o", kNone},
      {"1.2a", kNone},
      {"1", kNone},
      {"99999999999999999999o", kNone},
  });
}

TEST(SpanishDecimalRule, SeparatorsAndScales) {
  test::expect_cases(tn_es_decimal_expand, std::vector<Case>{
      {"3,14", "tres coma uno cuatro"},
      {"-0.5", "menos cero coma cinco"},
      {".5", "cero coma cinco"},
      {"-,5", "menos cero coma cinco"},
      {"2,5 millones", "dos coma cinco millones"},
      {"2,5millones", "dos coma cinco millones"},
      {"1.5 mil millones", "uno coma cinco mil millones"},
      {"1,5 billon", "uno coma cinco billon"},
      {"1,000.5", kNone},
      {"5,", kNone},
      {"1.2.3", kNone},
      {"5", kNone},
      {"3,1a", kNone},
      {"", kNone},
      {"9223372036854775808,5", kNone},
  });
}

TEST(SpanishCardinalRule, SeparatorsDropped) {
  test::expect_cases(tn_es_cardinal_expand, std::vector<Case>{
      {"42", "cuarenta y dos"},
      {"-7", "menos siete"},
      {"1000000", "un millon"},
      {"1000000000", "mil millones"},
      {"12 345", "doce mil trescientos cuarenta y cinco"},
      {"12.345.6", "ciento veintitres mil cuatrocientos cincuenta y seis"},
      {"1\xC2\xA0" "000", "mil"},
      {"\xE2\x88\x92" "7", kNone},
      {"7b", kNone},
      {"-", kNone},
      {"", kNone},
      {"-9223372036854775807",
       "menos nueve millones doscientos veintitres mil trescientos setenta y dos billones treinta y seis mil "
       "ochocientos cincuenta y cuatro millones setecientos setenta y cinco mil ochocientos siete"},
      // The digits are read without their sign, so this magnitude does not fit.
      {"-9223372036854775808", kNone},
      {"9223372036854775808", kNone},
  });
}

}  // namespace
}  // namespace txnorm

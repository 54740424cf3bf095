#include "textnorm/src/itn/es/Date.h"
#include "textnorm/src/itn/es/Time.h"

#include <gtest/gtest.h>

#include <vector>

#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

TEST(SpanishDateTag, Forms) {
  test::expect_cases(itn_es_date_tag, std::vector<Case>{
      {"siglo veintiuno", "siglo xxi"},
      {"siglo tres mil novecientos noventa y nueve", "siglo mmmcmxcix"},
      {"siglo cero", kNone},
      {"siglo cuatro mil", kNone},
      {"quinientos antes de cristo", "500 a. c."},
      {"primero de enero de dos mil", "1 de enero de 2000"},
      {"un de enero de dos mil", "1 de enero de 2000"},
      {"el cinco de mayo", "el 5 de mayo"},
      {"Domingo dos de junio", "domingo 2 de junio"},
      {"martes tres de marzo", "martes 3 de marzo"},
      {"el primero de mayo", "el 1 de mayo"},
      {"veinte de julio", "20 de julio"},
      // The month keeps its spoken spelling.
      {"cinco de Mayo", "5 de Mayo"},
      {"Primero de Enero de dos mil", "1 de Enero de 2000"},
      {"treinta y dos de enero", "32 de enero"},
      {"el cinco de mayo de dos mil", kNone},
      {"cinco de setiembre", kNone},
      {"perro de mayo", kNone},
  });
}

TEST(SpanishTimeTag, WithArticle) {
  test::expect_cases(itn_es_time_tag, std::vector<Case>{
      {"las tres y media", "las 3:30"},
      {"la una y media", "la 1:30"},
      {"las una y cuarto", "la 1:15"},
      {"la tres y media", "la 3:30"},
      {"las tres y cuarto de la tarde", "las 3:15 p.m."},
      {"las diez de la mañana", "las 10:00 a.m."},
      {"las tres pe eme", "las 3:00 p.m."},
      {"las tres a eme", "las 3:00 a.m."},
      {"las tres y veinte", "las 3:20"},
      {"las tres con veinte", "las 3:20"},
      {"las tres veinte", "las 3:20"},
      {"las veintitrés y cincuenta y nueve", "las 23:59"},
      {"las veinticinco y media", "las 25:30"},
      {"Las Tres Y Media", "las 3:30"},
      {"las tres y media u t c más dos", "las 3:30 UTC+2"},
      {"las tres y media u t c menos cinco", "las 3:30 UTC-5"},
      {"las tres", kNone},
      {"las tres sesenta", kNone},
      {"las perro y cuarto", kNone},
  });
}

TEST(SpanishTimeTag, MinutesBeforeTheHour) {
  test::expect_cases(itn_es_time_tag, std::vector<Case>{
      {"las doce menos cuarto", "las 11:45"},
      {"la una menos diez", "las 0:50"},
      {"las cero menos cinco", "las 23:55"},
      {"diez para las tres", "las 2:50"},
      {"cuarto para las una", "las 0:45"},
      {"tres y media de la tarde", "3:30 p.m."},
      {"tres y media", kNone},
  });
}

TEST(SpanishTimeFormat, Templates) {
  EXPECT_EQ(itn_es_time_format("las", 3, 0, std::nullopt, std::nullopt), "las 3");
  EXPECT_EQ(itn_es_time_format("las", 3, 5, std::nullopt, std::nullopt), "las 3:05");
  EXPECT_EQ(itn_es_time_format("las", 3, 0, "p.m.", std::nullopt), "las 3:00 p.m.");
  EXPECT_EQ(itn_es_time_format("las", 3, 30, "p.m.", "UTC+2"), "las 3:30 p.m. UTC+2");
}

}  // namespace
}  // namespace txnorm

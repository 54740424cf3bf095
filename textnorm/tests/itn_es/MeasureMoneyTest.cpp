#include "textnorm/src/itn/es/Measure.h"
#include "textnorm/src/itn/es/Money.h"

#include <gtest/gtest.h>

#include <vector>

#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

TEST(SpanishMeasureTag, PlainQuantities) {
  test::expect_cases(itn_es_measure_tag, std::vector<Case>{
      {"cinco kilómetros", "5 km"},
      {"cinco metros", "5 m"},
      {"cinco centímetros", "5 cm"},
      {"cinco mililitros", "5 ml"},
      {"un kilo", "1 kg"},
      {"una hora", "1 h"},
      {"menos diez grados", "-10 °"},
      {"veinte grados celsius", "20 ° C"},
      {"cincuenta por ciento", "50 %"},
      {"cien kilómetros por hora", "100 kph"},
      {"dos metros cúbicos", "2 m³"},
      {"cinco termómetros", kNone},  // "metros" ends the span but "cinco termó" is no number
      {"kilómetros", kNone},
  });
}

TEST(SpanishMeasureTag, HalvesFractionsDecimals) {
  test::expect_cases(itn_es_measure_tag, std::vector<Case>{
      {"cinco kilómetros y medio", "5 1/2 km"},
      {"cinco y media horas", "5 1/2 h"},
      {"menos dos metros y medio", "-2 1/2 m"},
      {"tres cuartos de kilo", "3/4 kg"},
      {"un cuarto de kilo", "un cuarto kg"},
      {"dos coma cinco litros", "2,5 l"},
      {"dos coma cinco kilómetros", "2,5 km"},
  });
}

TEST(SpanishMeasureTag, Arithmetic) {
  test::expect_cases(itn_es_measure_tag, std::vector<Case>{
      {"dos más tres es igual a cinco", "2 + 3 = 5"},
      {"diez menos cuatro es igual a seis", "10 - 4 = 6"},
      {"dos más dos es igual a cinco", "2 + 2 = 5"},  // written as spoken
      {"dos más tres es igual a perro", kNone},
  });
}

TEST(SpanishMoneyTag, Amounts) {
  test::expect_cases(itn_es_money_tag, std::vector<Case>{
      {"cinco dólares", "$5"},
      {"quinientos quetzales", "q500"},
      {"cinco dólares estadounidenses", "US$5"},
      {"dos mil pesos mexicanos", "Mex$2000"},
      {"un millón de dólares", "$1 millón"},
      {"tres billones de euros", "€3 billones"},
      {"Un Millón de Dólares", "$1 Millón"},
      {"dos punto cinco millones de dólares", "$2.5 millones"},
      {"cinco dólares con cincuenta centavos", "$5,50"},
      {"cinco dólares y cincuenta centavos", "$5,50"},
      {"veinte euros con cincuenta céntimos", "€20,50"},
      {"diez pesos con cinco", "$10,05"},
      {"cinco euros cincuenta", "€5,50"},
      {"cincuenta centavos", "$0,50"},
      {"cincuenta céntimos", "€0,50"},
      {"tres chones", "₩0,03"},
      {"cinco dólares y diez dólares", "$5 y $10"},
      {"dos euros con ciento cincuenta céntimos", "€2,150"},
      // Every currency of the table.
      {"cinco dólares americanos", "US$5"},
      {"un peso mexicano", "Mex$1"},
      {"un dólar", "$1"},
      {"un euro", "€1"},
      {"cien yenes", "¥100"},
      {"un yen", "¥1"},
      {"cinco pesetas", "₧5"},
      {"un colón", "₡1"},
      {"cinco colones", "₡5"},
      {"cinco wones", "₩5"},
      {"un won", "₩1"},
      {"un quetzal", "q1"},
      {"dólares", kNone},
      {"muchos dólares", kNone},
  });
}

TEST(SpanishMoneyTag, FormsOnPreparedText) {
  EXPECT_EQ(itn_es_money_con_form("diez pesos con cinco").value_or(""), "$10,05");
  EXPECT_EQ(itn_es_money_major_form("diez pesos").value_or(""), "$10");
  EXPECT_EQ(itn_es_money_cents_form("cinco centavos").value_or(""), "$0,05");
  EXPECT_EQ(itn_es_money_minor_form("un chon").value_or(""), "₩0,01");
  EXPECT_FALSE(itn_es_money_minor_form("pesos").has_value());
}

}  // namespace
}  // namespace txnorm

#include <gtest/gtest.h>

#include "textnorm/src/tn/es/Money.h"
#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

#define EURO "\xE2\x82\xAC"
#define POUND "\xC2\xA3"
#define YEN "\xC2\xA5"

TEST(SpanishMoneyRule, SignsAndAmounts) {
  test::expect_cases(tn_es_money_expand, std::vector<Case>{
      {"5 " EURO, "cinco euros"},
      {"5" EURO, "cinco euros"},
      {"5 EUR", "cinco euros"},
      {"5 eur", kNone},
      {EURO "5", "cinco euros"},
      {"5$", kNone},
      {"5 " POUND, kNone},
      {"$1", "un dolar"},
      {POUND "1", "una libra"},
      {POUND "2", "dos libras"},
      {POUND "21", "veintiuno libras"},
      {YEN "1", "un yen"},
      {YEN "2", "dos yenes"},
      {"$21", "veintiun dolares"},
      {EURO "0", "cero euros"},
      {EURO "0,50", "cincuenta centimos"},
      {EURO ",5", "cincuenta centimos"},
      {EURO "0,01", "un centimo"},
      {EURO "1,01", "un euro con un centimo"},
      {EURO "1,5", "un euro con cincuenta centimos"},
      {EURO "1,999", "un euro con noventa y nueve centimos"},
      {EURO "5,50", "cinco euros con cincuenta centimos"},
      {"$1,21", "un dolar con veintiun centavos"},
      {"$1.000", "un dolar"},
      {"$1.000.000", "un millon de dolares"},
      {"$1 000", "mil dolares"},
      {"precio 5 " EURO, "cinco euros"},
      {"5 millones " EURO, "cinco euros"},
      {"5,+5 EUR", "cinco euros con cinco centimos"},
      {"5,-5 EUR", "cinco euros con menos cinco centimos"},
      {"$5,a", kNone},
      {"$5,-", kNone},
      {"$", kNone},
      {"$ ", kNone},
      {EURO, kNone},
      {"$12a", kNone},
      {"USD 5", kNone},
      {"", kNone},
      {"$9223372036854775807", "nueve millones doscientos veintitres mil trescientos setenta y dos billones treinta "
                               "y seis mil ochocientos cincuenta y cuatro millones setecientos setenta y cinco mil "
                               "ochocientos siete dolares"},
      {"$9223372036854775808", kNone},
  });
}

TEST(SpanishMoneyRule, ScaleWords) {
  test::expect_cases(tn_es_money_expand, std::vector<Case>{
      {"$5 millones", "cinco millones de dolares"},
      {"$5 mil millones", "cinco mil millones de dolares"},
      {"$1,5 millones", "uno coma cinco millones de dolares"},
      {EURO "2 mil", "dos mil de euros"},
      {EURO "2.25 mil", "dos coma dos cinco mil de euros"},
      {"$1 millon", "uno millon de dolares"},
      {"$3billones", "tres billones de dolares"},
      {"$1.000.000 millones", "un millon de dolares"},
      {"$,5 millones", kNone},
      {"$1 0,5 millones", kNone},
      {"$5 mill\xC3\xB3n", kNone},
      {"$ millones", kNone},
  });
}

}  // namespace
}  // namespace txnorm

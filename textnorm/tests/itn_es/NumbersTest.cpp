#include "textnorm/src/itn/es/Cardinal.h"
#include "textnorm/src/itn/es/Decimal.h"
#include "textnorm/src/itn/es/Fraction.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

std::string digits(__int128 value) {
  if (value == 0) return "0";
  bool negative = value < 0;
  unsigned __int128 m = negative ? -static_cast<unsigned __int128>(value) : static_cast<unsigned __int128>(value);
  std::string out;
  while (m > 0) {
    out.insert(out.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
    m /= 10;
  }
  return negative ? "-" + out : out;
}

std::optional<std::string> parse_as_text(std::string_view text) {
  auto value = itn_es_number_words(text);
  if (!value) return std::nullopt;
  return digits(*value);
}

TEST(SpanishNumberWords, Values) {
  test::expect_cases(parse_as_text, std::vector<Case>{
      {"veintiuno", "21"},
      {"ciento veintitrés", "123"},
      {"dos mil veinticinco", "2025"},
      {"mil quinientos", "1500"},
      {"treinta y dos", "32"},
      {"dos mil millones", "2000000000"},
      {"mil billones", "1000000000000000"},
      {"tres billones", "3000000000000"},
      {"un trillón", "1000000000000000000"},
      {"un cuatrillón", "1000000000000000000000000"},
      {"mil trillones", "1000000000000000000000"},
      {"un millón quinientos mil", "1500000"},
      {"dos millones mil", "2001000"},
      {"mil mil", "1000000"},
      {"  doscientos mil  ", "200000"},
      {"cero", "0"},
      // No grammar check: small words simply add up.
      {"treinta cuarenta", "70"},
      {"dos cero", "2"},
  });
}

TEST(SpanishNumberWords, Rejections) {
  test::expect_cases(parse_as_text, std::vector<Case>{
      {"cero cero", kNone},
      {"", kNone},
      {"   ", kNone},
      {"y", kNone},
      {"dos perros", kNone},
      {"Dos", kNone},          // the parser does not lower-case
      {"dieciseis", kNone},    // accents are part of the word
      // A "y" at either end belongs to the neighbouring words.
      {"y dos", kNone},
      {"dos y", kNone},
  });
}

TEST(SpanishNumberWords, OverflowIsNoMatch) {
  std::string many = "un";
  for (int i = 0; i < 14; ++i) many += " mil";
  EXPECT_FALSE(itn_es_number_words(many).has_value());
  EXPECT_FALSE(itn_es_number_words("mil mil mil mil mil cuatrillones").has_value());
  // Just inside the range still parses.
  EXPECT_TRUE(itn_es_number_words("mil mil mil mil cuatrillones").has_value());
}

TEST(SpanishCardinalTag, Spans) {
  test::expect_cases(itn_es_cardinal_tag, std::vector<Case>{
      {"Cinco", "cinco"},
      {"un", "1"},
      {"veinte", "20"},
      {"dos mil veinticinco", "2025"},
      {"un millón doscientos mil", "1200000"},
      {"dos y tres", "5"},
      {"menos cinco", "-5"},
      {"menos cero", "-0"},
      {"entre dos y cinco", "entre 2 y 5"},
      {", tres", ", tres"},
      {", veinte", ", 20"},
      {"dos tres", kNone},
      {"treinta y dos cuarenta y cinco", kNone},
      {"entre dos", kNone},
      {"y veintiún", kNone},
      {"veintiún y", kNone},
      {", perro", kNone},
      {"", kNone},
  });
}

TEST(SpanishFractionTag, Fractions) {
  test::expect_cases(itn_es_fraction_tag, std::vector<Case>{
      {"tres cuartos", "3/4"},
      {"dos tercios", "2/3"},
      {"un quinto", "1/5"},
      {"una quinta", "1/5"},
      {"cinco octavos", "5/8"},
      {"un medio", "un medio"},
      {"Media", "media"},
      {"un cuarto", "un cuarto"},
      {"siete treintaiunavos", "7/31"},
      {"tres cientodosavos", "3/102"},
      {"un cienunavo", "1/101"},
      {"dos y un tercio", "2 1/3"},
      {"menos tres cuartos", "-3/4"},
      {"menos dos y un medio", "-2 1/2"},
      {"veinte onceavos", "20/11"},
      {"dos y medio", "2 1/2"},
      {"menos tres y media", "-3 1/2"},
      {"y tres y media", kNone},
      {"once veintiunavos", kNone},
      {"cuartos", kNone},
      {"perro cuartos", kNone},
  });
}

TEST(SpanishDecimalTag, Decimals) {
  test::expect_cases(itn_es_decimal_tag, std::vector<Case>{
      {"dos coma cinco", "2,5"},
      {"cero coma cero cinco", "0,05"},
      {"menos dos coma cinco", "-2,5"},
      {"tres punto catorce", "3.14"},
      {"punto cinco", ".5"},
      {"menos punto cinco", "-.5"},
      {"dos coma veinticinco", "2,25"},
      {"uno coma ciento veinte", "1,120"},
      {"uno coma treinta y dos", "1,32"},
      {"uno coma cero cero siete", "1,007"},
      {"dos coma cinco millones", "2,5 millones"},
      {"dos millones", "2 millones"},
      {"un cuatrillón", "1 cuatrillón"},
      {"doscientos cincuenta millones", "250 millones"},
      {"tres mil cuatrillones", "3000 cuatrillones"},
      // The scale word keeps its spoken spelling.
      {"Dos Millones", "2 Millones"},
      {"dos coma cinco Millones", "2,5 Millones"},
      {"Doscientos Cincuenta MILLONES", "250 MILLONES"},
      {"dos coma perro", kNone},
      {"dos coma", kNone},
      {"cinco", kNone},
  });
}

}  // namespace
}  // namespace txnorm

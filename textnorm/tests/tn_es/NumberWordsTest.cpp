#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "textnorm/src/lib/RuleHelpers.h"
#include "textnorm/src/tn/es/Mod.h"

namespace txnorm {
namespace {

TEST(SpanishNumberWords, Values) {
  struct Row {
    std::int64_t value;
    const char* words;
  };
  const std::vector<Row> rows = {
      {0, "cero"},
      {-1, "menos uno"},
      {-21, "menos veintiuno"},
      {16, "dieciseis"},
      {21, "veintiuno"},
      {22, "veintidos"},
      {31, "treinta y uno"},
      {40, "cuarenta"},
      {99, "noventa y nueve"},
      {100, "cien"},
      {101, "ciento uno"},
      {110, "ciento diez"},
      {115, "ciento quince"},
      {200, "doscientos"},
      {999, "novecientos noventa y nueve"},
      {1000, "mil"},
      {1001, "mil uno"},
      {2000, "dos mil"},
      {2500, "dos mil quinientos"},
      {21000, "veintiuno mil"},
      {100000, "cien mil"},
      {1000000, "un millon"},
      {2000000, "dos millones"},
      {1001000, "un millon mil"},
      {21000021, "veintiuno millones veintiuno"},
      {999999999, "novecientos noventa y nueve millones novecientos noventa y nueve mil novecientos noventa y nueve"},
      // A quotient of a thousand or more is read whole before the scale word.
      {1000000000, "mil millones"},
      {2500000000, "dos mil quinientos millones"},
      {1000000000000, "un billon"},
      {3000000000000, "tres billones"},
      {1000000000000000, "mil billones"},
      {std::numeric_limits<std::int64_t>::max(),
       "nueve millones doscientos veintitres mil trescientos setenta y dos billones treinta y seis mil "
       "ochocientos cincuenta y cuatro millones setecientos setenta y cinco mil ochocientos siete"},
      {std::numeric_limits<std::int64_t>::min(),
       "menos nueve millones doscientos veintitres mil trescientos setenta y dos billones treinta y seis mil "
       "ochocientos cincuenta y cuatro millones setecientos setenta y cinco mil ochocientos ocho"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(tn_es_number_to_words(row.value), row.words) << row.value;
  }
  EXPECT_EQ(tn_es_below_thousand(0), "");
  EXPECT_EQ(tn_es_positive_to_words(std::numeric_limits<std::uint64_t>::max()),
            "dieciocho millones cuatrocientos cuarenta y seis mil setecientos cuarenta y cuatro billones setenta y "
            "tres mil setecientos nueve millones quinientos cincuenta y uno mil seiscientos quince");
}

TEST(SpanishNumberWords, ShortenedOne) {
  struct Row {
    const char* words;
    const char* shortened;
  };
  for (const Row& row : std::vector<Row>{{"uno", "un"},
                                         {"veintiuno", "veintiun"},
                                         {"cuarenta y uno", "cuarenta y un"},
                                         {"menos uno", "menos un"},
                                         {"dos", "dos"},
                                         {"", ""}}) {
    EXPECT_EQ(tn_es_shorten_uno(row.words), row.shortened) << row.words;
  }
  EXPECT_EQ(es_digits_spoken("3,1a4"), "tres uno cuatro");
}

}  // namespace
}  // namespace txnorm

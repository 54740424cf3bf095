#include "textnorm/src/itn/es/Cardinal.h"
#include "textnorm/src/itn/es/Punctuation.h"
#include "textnorm/src/itn/es/Tables.h"
#include "textnorm/src/itn/es/Whitelist.h"

#include <gtest/gtest.h>

#include <vector>

#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

TEST(SpanishWordTables, NumberMaps) {
  for (const char* one : {"un", "uno", "una"}) EXPECT_EQ(ES_ITN_ONES().at(one), 1u) << one;
  for (const char* w : {"veintiún", "veintiuno", "veintiuna"}) EXPECT_EQ(ES_ITN_ONES().at(w), 21u) << w;
  EXPECT_EQ(ES_ITN_ONES().size(), 34u);
  EXPECT_EQ(ES_ITN_ONES().count("dieciseis"), 0u);
  EXPECT_EQ(ES_ITN_HUNDREDS().at("doscientas"), 200u);
  EXPECT_EQ(ES_ITN_HUNDREDS().at("doscientos"), 200u);
  EXPECT_EQ(ES_ITN_HUNDREDS().at("cien"), 100u);
  EXPECT_EQ(ES_ITN_HUNDREDS().at("ciento"), 100u);
  EXPECT_EQ(ES_ITN_HUNDREDS().size(), 18u);
  EXPECT_EQ(ES_ITN_TENS().size(), 7u);
  EXPECT_TRUE(ES_ITN_SCALES().at("millardo") == static_cast<unsigned __int128>(1000000000));
  unsigned __int128 quadrillion = 1;
  for (int i = 0; i < 24; ++i) quadrillion *= 10;
  EXPECT_TRUE(ES_ITN_SCALES().at("cuatrillones") == quadrillion);
  EXPECT_EQ(ES_ITN_SCALES().size(), 11u);
  EXPECT_EQ(ES_ITN_DIGIT_WORDS().size(), 11u);
}

TEST(SpanishWhitelistTag, Phrases) {
  test::expect_cases(itn_es_whitelist_tag, std::vector<Case>{
      {"Estados Unidos", "EE. UU."},
      {"la doctora", "la Dra."},
      {"el doctor", "el Dr."},
      {"Usted,", "Ud.,"},
      {"el señor García", "el Sr. garcía"},
      {"señor y señora", "señor y Sra."},
      {"etcétera.", "etc.."},
      {"por ejemplo", "p.ej."},
      {"doctores", kNone},
      {"perro", kNone},
  });
}

TEST(SpanishPunctuationTag, WholeSpanNames) {
  test::expect_cases(itn_es_table_tag, std::vector<Case>{
      {"Punto", "."},
      {"DOS PUNTOS", ":"},
      {"punto y coma", ";"},
      {"signo de interrogación", "?"},
      {"signo de exclamación", "!"},
      {"coma", ","},
      {"guión", "-"},
      {"punto final", kNone},
      {"el punto", kNone},
      {"guion", kNone},
  });
}

}  // namespace
}  // namespace txnorm

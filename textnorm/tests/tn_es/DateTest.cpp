#include <gtest/gtest.h>

#include "textnorm/src/tn/es/Date.h"
#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

TEST(SpanishDateRule, DecadesAndSpanishPhrases) {
  test::expect_cases(tn_es_date_expand, std::vector<Case>{
      {"1990s", "los anos mil novecientos noventa"},
      {"2000s", "los anos dos mil"},
      {"1995s", kNone},
      {"0990s", kNone},
      {"1990S", kNone},
      {"5 de enero de 2020", "cinco de enero de dos mil veinte"},
      {"5 de Enero", "cinco de enero"},
      {"1 de mayo", "uno de mayo"},
      {"5 de enero de 2020.", "cinco de enero de dos mil veinte"},
      {"5 de enero de 20", "cinco de enero"},
      {"5 de enero 2020", "cinco de enero"},
      {"32 de enero", kNone},
      {"5 del enero", kNone},
      {"5 de ene", kNone},
  });
}

TEST(SpanishDateRule, EnglishMonthNames) {
  test::expect_cases(tn_es_date_expand, std::vector<Case>{
      {"January 5, 2020", "cinco de enero de dos mil veinte"},
      {"january 5", "cinco de enero"},
      {"March 3rd", "tres de marzo"},
      {"may 1 2020", "uno de mayo de dos mil veinte"},
      {"June 22nd, 20201", "veintidos de junio de veinte mil doscientos uno"},
      {"June 2, soon", "dos de junio"},
      {"May", kNone},
      {"Jan 5", kNone},
      {"mayo 5", kNone},
      {"May 5, 99999999999", kNone},
      {"may 1 20", kNone},
  });
}

TEST(SpanishDateRule, NumericDates) {
  test::expect_cases(tn_es_date_expand, std::vector<Case>{
      {"5/1/2020", "cinco de enero de dos mil veinte"},
      {"5-1-2020", "cinco de enero de dos mil veinte"},
      {"5/3/24", "cinco de marzo de veinticuatro"},
      {"31/2/2020", "treinta y uno de febrero de dos mil veinte"},
      {"2020-01-05", kNone},
      {"5-1", kNone},
      {"5/13/2020", kNone},
      {"0/1/2020", kNone},
      {"5/1/0", "cinco de enero de cero"},
      {"5/1/2/3", kNone},
      {"", kNone},
  });
}

}  // namespace
}  // namespace txnorm

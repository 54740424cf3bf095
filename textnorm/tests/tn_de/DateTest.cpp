#include <gtest/gtest.h>

#include "textnorm/src/tn/de/Date.h"
#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

TEST(GermanDateRule, GermanMonthNames) {
  test::expect_cases(tn_de_date_expand, std::vector<Case>{
      {"1. januar", "erster januar"},
      {"31. Dezember 1999", "einunddreissigster dezember eintausend neunhundertneunundneunzig"},
      {"5. Mai 24", "fuenfter mai"},
      {"5. Mai 2024!", "fuenfter mai zweitausendvierundzwanzig"},
      {"5. Mai 2024 abends", "fuenfter mai zweitausendvierundzwanzig"},
      {"3. MAERZ", "dritter maerz"},
      {"32. Mai", kNone},
      {"0. Mai", kNone},
      {"5. M\xC3\xA4rchen", kNone},
      {"5. m\xC3\xA4rz", kNone},
      {"5 Mai", kNone},
  });
}

TEST(GermanDateRule, EnglishMonthNames) {
  test::expect_cases(tn_de_date_expand, std::vector<Case>{
      {"May 1", "erster mai"},
      {"January 5th, 2024", "fuenfter januar zweitausendvierundzwanzig"},
      {"March 3rd", "dritter maerz"},
      {"March 3rd 2024.", "dritter maerz zweitausendvierundzwanzig"},
      {"june 2, soon", "zweiter juni"},
      {"May", kNone},
      {"May ,", kNone},
      {"mayday 5", kNone},
      {"May 32", kNone},
      {"May 5, 99999999999", kNone},
  });
}

TEST(GermanDateRule, NumericDatesAndDecades) {
  test::expect_cases(tn_de_date_expand, std::vector<Case>{
      {"05.01.2024", "fuenfter januar zweitausendvierundzwanzig"},
      {"5/1/24", "fuenfter januar vierundzwanzig"},
      {"5-1-2024", "fuenfter januar zweitausendvierundzwanzig"},
      {"5/1/0", "fuenfter januar null"},
      {"2024-01-05", kNone},
      {"1.2.3.4", kNone},
      {"5/1/2/3", kNone},
      {"5/13/2024", kNone},
      {"5/1", kNone},
      {"5/1/", kNone},
      {"1990s", "die eintausend neunhundertneunziger jahre"},
      {"2000s", "die zweitausender jahre"},
      {"1995s", kNone},
      {"0990s", kNone},
      {"", kNone},
  });
}

}  // namespace
}  // namespace txnorm

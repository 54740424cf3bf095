#include <gtest/gtest.h>

#include "textnorm/src/tn/fr/Date.h"
#include "textnorm/src/tn/fr/Time.h"
#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

TEST(FrenchDateRule, Shapes) {
  test::expect_cases(tn_fr_date_expand, std::vector<Case>{
      {"1980s", "les annees mille neuf cent quatre-vingts"},
      {"2000s", "les annees deux mille"},
      {"1985s", kNone},
      {"980s", kNone},
      {"1er janvier", "premier janvier"},
      {"1e mai 1990", "premier mai mille neuf cent quatre-vingt-dix"},
      {"2eme mai", "deux mai"},
      {"32 mars", kNone},
      {"5 Mars", "cinq mars"},
      {"5 mars 24", "cinq mars"},
      {"5 mars 2024 matin", "cinq mars deux mille vingt-quatre"},
      {"14 juillet 1789.", "quatorze juillet mille sept cent quatre-vingt-neuf"},
      {"5 f\xC3\xA9vrier", kNone},
      {"May 1st", "premier mai"},
      {"december 25th 2023", "vingt-cinq decembre deux mille vingt-trois"},
      {"june 3, 12", "trois juin douze"},
      {"january 5, soon", "cinq janvier"},
      {"march 5, 99999999999", kNone},
      {"january", kNone},
      {"01/01/2000", "premier janvier deux mille"},
      {"31-12-1999", "trente et un decembre mille neuf cent quatre-vingt-dix-neuf"},
      {"2024-03-15", kNone},
      {"1-2-3-4", kNone},
      {"5/3/0", "cinq mars zero"},
      {"", kNone},
  });
}

TEST(FrenchTimeRule, HourLetterAndColon) {
  test::expect_cases(tn_fr_time_expand, std::vector<Case>{
      {"14h30", "quatorze heures trente"},
      {"14H30", "quatorze heures trente"},
      {"14:30", "quatorze heures trente"},
      {"14 : 30", "quatorze heures trente"},
      {"14 h 30", kNone},
      {"8h05", "huit heures cinq"},
      {"8h", "huit heures"},
      {"0h", "minuit"},
      {"0:00", "minuit"},
      {"00:01", "minuit un"},
      {"12:00", "midi"},
      {"12h45", "midi quarante-cinq"},
      {"1:00", "un heures"},
      {"21:21", "vingt et un heures vingt et un"},
      {"24:00", kNone},
      {"12:60", kNone},
      {"10:30:15", kNone},
      {"h30", kNone},
      {"", kNone},
  });
}

}  // namespace
}  // namespace txnorm

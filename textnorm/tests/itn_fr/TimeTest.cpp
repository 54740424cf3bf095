#include "textnorm/src/itn/fr/Time.h"

#include <gtest/gtest.h>

#include <vector>

#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

TEST(FrenchTimeTag, HoursAndMinutes) {
  test::expect_cases(itn_fr_time_tag, std::vector<Case>{
      {"quatorze heures", "14 h"},
      {"quatorze heures trente", "14 h 30"},
      {"huit heures cinq", "8 h 05"},
      {"une heure", "1 h"},
      {"Quatorze Heures", "14 h"},
      {"vingt-trois heures cinquante-neuf", "23 h 59"},
      {"vingt-cinq heures", kNone},
      {"quatorze heures soixante", kNone},
      {"deux heures et quart", kNone},
      {"heures", kNone},
      {"une heure dix", kNone},
      {"quatorze pommes", kNone},
  });
}

TEST(FrenchTimeTag, PeriodsOfTheDay) {
  test::expect_cases(itn_fr_time_tag, std::vector<Case>{
      {"trois heures du soir", "15 h"},
      {"deux heures de l'après-midi", "14 h"},
      {"huit heures du matin", "8 h"},
      {"onze heures vingt du soir", "23 h 20"},
      {"quinze heures du soir", "15 h"},
      {"douze heures du soir", "12 h"},
      {"neuf heures et demie du soir", "21 h 30"},
  });
}

TEST(FrenchTimeTag, HalvesAndQuarters) {
  test::expect_cases(itn_fr_time_tag, std::vector<Case>{
      {"dix heures et demie", "10 h 30"},
      {"six heures et trois quarts", "6 h 45"},
      {"cinq heures moins le quart", "4 h 45"},
      {"un heures moins le quart", "0 h 45"},
      {"cinq heures moins dix", "4 h 50"},
      {"cinq heures moins le quart du soir", kNone},
      {"vingt-cinq heures et demie", kNone},
      {"heures et demie", kNone},
  });
}

TEST(FrenchTimeTag, NoonAndMidnight) {
  test::expect_cases(itn_fr_time_tag, std::vector<Case>{
      {"midi", "12 h"},
      {"Midi", "12 h"},
      {"midi moins le quart", "11 h 45"},
      {"midi moins cinq", "11 h 55"},
      {"midi et demi", kNone},
      {"midi moins", kNone},
      {"minuit", "0 h"},
      {"minuit dix", "0 h 10"},
      {"minuit cinquante-neuf", "0 h 59"},
      {"minuit soixante", kNone},
      {"minuits", kNone},
  });
}

}  // namespace
}  // namespace txnorm

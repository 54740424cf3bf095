#include <gtest/gtest.h>

#include "textnorm/src/tn/fr/Measure.h"
#include "textnorm/src/tn/fr/Money.h"
#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

#define EURO "\xE2\x82\xAC"
#define POUND "\xC2\xA3"
#define YEN "\xC2\xA5"

TEST(FrenchMoneyRule, SignsAndAmounts) {
  test::expect_cases(tn_fr_money_expand, std::vector<Case>{
      {"$1", "un dollar"},
      {"$5", "cinq dollars"},
      {POUND "1", "une livre"},
      {POUND "1.01", "une livre et un penny"},
      {YEN "500", "cinq cents yens"},
      {"$0", "zero dollars"},
      {EURO "0,05", "cinq centimes"},
      {"$0.01", "un cent"},
      {"5,50 " EURO, "cinq euros et cinquante centimes"},
      {"10 EUR", "dix euros"},
      {"10" EURO, "dix euros"},
      {"10 eur", kNone},
      {"$1,000", "un dollar"},
      {"$1 000", "mille dollars"},
      {"$10.000,50", "dix mille dollars et cinquante cents"},
      {"$5,5", "cinq dollars et cinquante cents"},
      {"$5,999", "cinq dollars et quatre-vingt-dix-neuf cents"},
      {"$5,\xC3\xA9", kNone},
      {"2 millions " EURO, "deux euros"},
      {"$abc", kNone},
      {"$", kNone},
      {"5$", kNone},
      {"", kNone},
      {"$9223372036854775808", kNone},
  });
}

TEST(FrenchMoneyRule, ScaleWords) {
  test::expect_cases(tn_fr_money_expand, std::vector<Case>{
      {"$2 millions", "deux millions de dollars"},
      {"$2millions", "deux millions de dollars"},
      {"$3 mille", "trois mille de dollars"},
      {"$1 million", "un million de dollars"},
      {"$1 000 millions", "mille millions de dollars"},
      {EURO "2,5 milliards", "deux virgule cinq milliards de euros"},
      {"$1.25 million", "un virgule deux cinq million de dollars"},
      {"$1 000,5 millions", kNone},
      {"$2 billions", kNone},
  });
}

TEST(FrenchMeasureRule, UnitsAndNumbers) {
  test::expect_cases(tn_fr_measure_expand, std::vector<Case>{
      {"5 km", "cinq kilometres"},
      {"1 km", "un kilometre"},
      {"-1 km", "moins un kilometre"},
      {"0 km", "zero kilometres"},
      {"1,0 km", "un virgule zero kilometres"},
      {"1 kg", "un kilogramme"},
      {"5km/h", "cinq kilometres par heure"},
      {"10 m/s", "dix metres par seconde"},
      {"5m", kNone},
      {"5 m", "cinq metres"},
      {"50%", "cinquante pour cent"},
      {"50 %", "cinquante pour cent"},
      {"2,25 l", "deux virgule deux cinq litres"},
      {",5 l", "zero virgule cinq litres"},
      {"1 000 g", "mille grammes"},
      {"1.000,5 g", kNone},
      {"km", kNone},
      {"20 \xC2\xB0" "C", "vingt degres celsius"},
      {"3 kHz", "trois kilohertz"},
      {"environ 5 km", "cinq kilometres"},
      {"99999999999999999999 km", kNone},
  });
  EXPECT_FALSE(tn_fr_unit_matches("2 kHz", "Hz"));
  EXPECT_FALSE(tn_fr_unit_matches("5 km/h", "h"));
  EXPECT_TRUE(tn_fr_unit_matches("5km", "km"));
}

}  // namespace
}  // namespace txnorm

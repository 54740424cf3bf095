#include <gtest/gtest.h>

#include <vector>

#include "textnorm/src/itn/fr/Fraction.h"
#include "textnorm/src/itn/fr/Measure.h"
#include "textnorm/src/itn/fr/Title.h"
#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

TEST(FrenchFractionTag, SimpleFractions) {
  test::expect_cases(itn_fr_fraction_tag, std::vector<Case>{
      {"demi", "1/2"},
      {"un demi", "1/2"},
      {"trois quarts", "3/4"},
      {"deux tiers", "2/3"},
      {"cinq sixièmes", "5/6"},
      {"un centième", "1/100"},
      {"une quatrième", "1/4"},
      {"trois quatre-vingt-dixièmes", "3/90"},
      {"vingt-deux centièmes", "22/100"},
      {"sept dix-huitièmes", "7/18"},
      {"deux demis", "2/2"},
  });
}

TEST(FrenchFractionTag, MixedNumbers) {
  test::expect_cases(itn_fr_fraction_tag, std::vector<Case>{
      {"deux et demi", "2 1/2"},
      {"trois et un quart", "3 1/4"},
      {"un et demi", "1 1/2"},
      {"Deux Et Trois Quarts", "2 3/4"},
      {"vingt et un centièmes", "20 1/100"},
  });
}

TEST(FrenchFractionTag, RefusesWhatIsNoFraction) {
  test::expect_cases(itn_fr_fraction_tag, std::vector<Case>{
      {"un et quart", kNone},
      {"une demie", kNone},
      {"deux troisièmes", kNone},
      {"deux millièmes", kNone},
      {"un tier", kNone},
      {"zero quart", kNone},
      {"quart", kNone},
      {"pommes quarts", kNone},
      {"", kNone},
  });
}

TEST(FrenchMeasureTag, Units) {
  test::expect_cases(itn_fr_measure_tag, std::vector<Case>{
      {"cinq kilomètres", "5 km"},
      {"un kilomètre", "1 km"},
      {"deux virgule cinq kilomètres", "2,5 km"},
      {"mille deux cents mètres", "1 200 m"},
      {"zéro degré", "0 °"},
      {"vingt degrés celsius", "20 °C"},
      {"cinquante pourcent", "50 %"},
      {"trois gigaoctets", "3 Go"},
      {"dix micromètres", "10 µm"},
      {"deux kilowatts", "2 kW"},
      {"trois centimètres", "3 cm"},
      {"Cinq Kilogrammes", "5 kg"},
  });
}

TEST(FrenchMeasureTag, AreasVolumesSpeedsAndRates) {
  test::expect_cases(itn_fr_measure_tag, std::vector<Case>{
      {"dix mètres carrés", "10 m²"},
      {"deux centimètres cubes", "2 cm³"},
      {"cent kilomètres carrés", "100 km²"},
      {"cent kilomètres par heure", "100 km/h"},
      {"cent vingt kilomètres par heure", "120 km/h"},
      {"dix mètres par seconde", "10 m/s"},
      {"quatre-vingt-dix kilomètres heure", "90 km/h"},
      {"cinq par heure", "5 /h"},
      {"trois par mètre carré", "3 /m²"},
      {"deux par kilomètre carré", "2 /km²"},
  });
}

TEST(FrenchMeasureTag, NegativesAndRefusals) {
  test::expect_cases(itn_fr_measure_tag, std::vector<Case>{
      {"moins cinq degrés", "-5 °"},
      {"moins dix degrés celsius", "-10 °C"},
      {"kilomètres", kNone},
      {"par heure", kNone},
      {"cinq mètres carrés par seconde", kNone},
      {"deux pommes", kNone},
      {"pommes kilomètres", kNone},
      {"moins kilomètres", kNone},
      {"", kNone},
  });
}

TEST(FrenchTitleTag, ExactTitlesOnly) {
  test::expect_cases(itn_fr_title_tag, std::vector<Case>{
      {"Monsieur", "M."},
      {"messieurs", "MM."},
      {"MADAME", "Mᵐᵉ"},
      {"mesdames", "Mᵐᵉˢ"},
      {"mademoiselle", "Mˡˡᵉ"},
      {"mademoiselles", "Mˡˡᵉˢ"},
      {"docteur", "Dʳ"},
      {"docteures", "Dʳᵉˢ"},
      {"docteurs", kNone},
      {"docteure", kNone},
      {"mme", kNone},
      {"monsieur dupont", kNone},
      {"", kNone},
  });
}

}  // namespace
}  // namespace txnorm

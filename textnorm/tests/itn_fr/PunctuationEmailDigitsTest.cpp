#include <gtest/gtest.h>

#include <vector>

#include "textnorm/src/itn/fr/DigitGroups.h"
#include "textnorm/src/itn/fr/Email.h"
#include "textnorm/src/itn/fr/Punctuation.h"
#include "textnorm/src/itn/fr/Tables.h"
#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

TEST(FrenchPunctuationTag, WholeSpanNames) {
  test::expect_cases(itn_fr_punctuation_tag, std::vector<Case>{
      {"Point d'Interrogation", "?"},
      {"point dinterrogation", "?"},
      {"point d'exclamation", "!"},
      {"deux points", ":"},
      {"point virgule", ";"},
      {"virgule", ","},
      {"point", "."},
      {"plus", "+"},
      {"guillemet ouvrant", "«"},
      {"guillemet fermant", "»"},
      {"Parenthèse Ouvrante", "("},
      {"accolade fermante", "}"},
      {"trait d'union", "-"},
      {"barre oblique", "/"},
      {"dièse", "#"},
      {"égal", "="},
      {"ÉGAL", "="},
      {"astérisque", "*"},
      {"point final", kNone},
      {"egal", kNone},
      {"point d’interrogation", kNone},
      {"", kNone},
  });
}

TEST(FrenchPunctuationTag, EveryNameOfTheListAnswersWithItsSymbol) {
  const auto& names = FR_ITN_PUNCTUATION();
  ASSERT_EQ(names.size(), 26u);
  for (const auto& [name, symbol] : names) {
    EXPECT_EQ(itn_fr_punctuation_tag(name), std::optional<std::string>(symbol)) << name;
  }
}

TEST(FrenchEmailTag, JoinsBothSidesAroundTheAtSign) {
  test::expect_cases(itn_fr_email_tag, std::vector<Case>{
      {"jean point dupont arobase exemple", "jean.dupont@exemple"},
      {"marie tiret claire at site", "marie-claire@site"},
      {"jean sous-tiret deux arobase exemple", "jean_2@exemple"},
      {"jean arobase exemple point fr", "jean@exemple.fr"},
      {"Jean Arobase Exemple Point FR", "jean@exemple.fr"},
      {"paul tiret du bas zéro six at site point com", "paul_06@site.com"},
      {"a underscore b arobase c point d", "a_b@c.d"},
      {"marie at site at home", kNone},
      {"arobase exemple", kNone},
      {"jean arobase", kNone},
      {"jean point dupont", kNone},
      {"", kNone},
  });
}

TEST(FrenchEmailTag, StopsAtTheSentenceAroundTheAddress) {
  test::expect_cases(itn_fr_email_tag, std::vector<Case>{
      {"écrivez à jean point dupont arobase exemple point fr", kNone},
      {"à jean arobase exemple", kNone},
      {"jean arobase exemple point fr demain matin", kNone},
      {"jean arobase exemple point fr demain", kNone},
      {"jean deux arobase exemple", "jean2@exemple"},
      {"jean tiret du bas dupont arobase exemple", "jean_dupont@exemple"},
  });
}

TEST(FrenchDigitGroupsTag, DigitsInPairs) {
  test::expect_cases(itn_fr_digit_groups_tag, std::vector<Case>{
      {"zéro six douze trente-quatre cinquante-six soixante-dix-huit", "06 12 34 56 78"},
      {"six douze trente-quatre cinquante-six soixante-dix-huit", "06 12 34 56 78"},
      {"zéro un double deux triple trois quatre", "01 22 33 34"},
      {"double zéro trois trois trois trois", "00 33 33"},
      {"un deux trois quatre cinq six sept", "12 34 56 7"},
      {"Zéro Six Douze Trente", "06 12 30"},
      {"un deux trois quatre cinq", kNone},
      {"zéro six cent", kNone},
      {"zéro six double", kNone},
      {"zéro six double douze trente", kNone},
      {"zéro six pommes douze trente", kNone},
      {"", kNone},
  });
}

}  // namespace
}  // namespace txnorm

#include <gtest/gtest.h>

#include "textnorm/src/tn/fr/Mod.h"
#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

TEST(FrenchOrdinalRule, SuffixesAndWords) {
  test::expect_cases(tn_fr_ordinal_expand, std::vector<Case>{
      {"1er", "premier"},
      {"1re", "premiere"},
      {"1ere", "premiere"},
      {"1e", "premier"},
      {"2nd", "second"},
      {"2nde", "seconde"},
      {"2e", "deuxieme"},
      {"2eme", "deuxieme"},
      {"2ieme", "deuxieme"},
      {"3nd", "troisieme"},
      {"4e", "quatrieme"},
      {"5e", "cinquieme"},
      {"9e", "neuvieme"},
      {"11e", "onzieme"},
      {"19e", "dix-neuvieme"},
      {"21e", "vingt et unieme"},
      {"25e", "vingt-cinquieme"},
      {"80e", "quatre-vingtsieme"},
      {"100e", "centieme"},
      {"1000e", "millieme"},
      {" 3e ", "troisieme"},
      {"0e", kNone},
      {"e", kNone},
      {"re", kNone},
      {"1ER", kNone},
      {"1\xC3\xA8me", kNone},
      {"x1e", kNone},
      {"1 er", kNone},
      {"99999999999999999999e", kNone},
      {"", kNone},
  });
}

TEST(FrenchDecimalRule, SeparatorsAndScales) {
  test::expect_cases(tn_fr_decimal_expand, std::vector<Case>{
      {"3,5", "trois virgule cinq"},
      {"-0.25", "moins zero virgule deux cinq"},
      {",5", "zero virgule cinq"},
      {"1.000", "un virgule zero zero zero"},
      {"2.5milliards", "deux virgule cinq milliards"},
      {"1,5 million", "un virgule cinq million"},
      {"3,", kNone},
      {"1 000,5", kNone},
      {"1,000.5", kNone},
      {"12", kNone},
      {"million", kNone},
      {"99999999999999999999,5", kNone},
      {"", kNone},
  });
}

TEST(FrenchCardinalRule, GroupedAndSigned) {
  test::expect_cases(tn_fr_cardinal_expand, std::vector<Case>{
      {"1 000 000", "un million"},
      {"1\xC2\xA0" "000", "mille"},
      {"- 5", "moins cinq"},
      {"-5", "moins cinq"},
      {"1,000.5", "dix mille cinq"},
      {"1 000,5", "dix mille cinq"},
      {"9223372036854775807", "neuf trillions deux cent vingt-trois billiards trois cent soixante-douze billions "
                              "trente-six milliards huit cent cinquante-quatre millions sept cent "
                              "soixante-quinze mille huit cent sept"},
      {"9223372036854775808", kNone},
      {"-", kNone},
      {"5-", kNone},
      {"12a", kNone},
      {"", kNone},
  });
}

TEST(FrenchWhitelistRule, ExactKeys) {
  test::expect_cases(tn_fr_whitelist_expand, std::vector<Case>{
      {"M.", "monsieur"},
      {"M", "monsieur"},
      {" etc. ", "et cetera"},
      {"No", "numero"},
      {"no", "numero"},
      {"c.-\xC3\xA0-d.", "c'est-a-dire"},
      {"m.", kNone},
      {"M. Dupont", kNone},
  });
}

TEST(FrenchTelephoneRule, Groups) {
  test::expect_cases(tn_fr_telephone_expand, std::vector<Case>{
      {"06 12 34 56 78", "zero six, un deux, trois quatre, cinq six, sept huit"},
      {"+33 6 12 34 56 78", "plus trois trois, six, un deux, trois quatre, cinq six, sept huit"},
      {"01.23.45.67.89", "zero un, deux trois, quatre cinq, six sept, huit neuf"},
      {"(01) 23-45-67", "zero un, deux trois, quatre cinq, six sept"},
      {"06+12 34 56", "zero six un deux, trois quatre, cinq six"},
      {"06 12 34", kNone},
      {"06 12 34 56 78 ext", kNone},
      {"0612345678", kNone},
      {"", kNone},
  });
  EXPECT_EQ(tn_fr_phone_groups("06/12 34"), (std::vector<std::string>{"0612", "34"}));
}

}  // namespace
}  // namespace txnorm

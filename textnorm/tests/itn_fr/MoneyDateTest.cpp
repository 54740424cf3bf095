#include <gtest/gtest.h>

#include <vector>

#include "textnorm/src/itn/fr/Date.h"
#include "textnorm/src/itn/fr/Money.h"
#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

TEST(FrenchMoneyTag, MajorAmounts) {
  test::expect_cases(itn_fr_money_tag, std::vector<Case>{
      {"deux euros", "2 €"},
      {"un euro", "1 €"},
      {"zéro euro", "0 €"},
      {"mille euros", "1 000 €"},
      {"cent mille euros", "100 000 €"},
      {"un million deux cent trente-quatre mille cinq cent soixante-sept euros", "1 234 567 €"},
      {"Deux Euros", "2 €"},
      {"un franc suisse", "1 CHF"},
      {"trois francs suisses", "3 CHF"},
      {"deux wons", "2 ₩"},
      {"trois yens", "3 ¥"},
      {"dix dollars", "10 $"},
      {"cinq livres", "5 £"},
      {"deux virgule cinq euros", "2,5 €"},
  });
}

TEST(FrenchMoneyTag, MinorAmounts) {
  test::expect_cases(itn_fr_money_tag, std::vector<Case>{
      {"deux euros et cinquante centimes", "2,50 €"},
      {"deux euros et cinq centimes", "2,05 €"},
      {"deux euros et un centime", "2,01 €"},
      {"deux euros et cinquante", "2,50 €"},
      {"deux euros cinquante", "2,50 €"},
      {"trois dollars et vingt", "3,20 $"},
      {"deux euros et cent vingt-cinq centimes", "2,125 €"},
      {"cinquante centimes", "0,50 €"},
      {"cinq centimes", "0,05 €"},
      {"un centime", "0,01 €"},
      {"cinquante pence", "0,50 £"},
      {"cent centimes", kNone},
  });
}

TEST(FrenchMoneyTag, ScaleAmounts) {
  test::expect_cases(itn_fr_money_tag, std::vector<Case>{
      {"deux millions de dollars", "2 millions de dollars"},
      {"deux-millions de dollars", "2 millions de dollars"},
      {"trois milliards d'euros", "3 milliards d'euros"},
      {"un million d’euros", "1 million d’euros"},
      {"deux virgule cinq milliards d'euros", "2,5 milliards d'euros"},
      {"cinq billions de yens", "5 billions de yens"},
  });
}

TEST(FrenchMoneyTag, RefusesWhatIsNoAmount) {
  test::expect_cases(itn_fr_money_tag, std::vector<Case>{
      {"euros", kNone},
      {"des euros", kNone},
      {"pommes de terre", kNone},
      {"des millions de dollars", kNone},
      {"deux euros et des poussières", kNone},
      {"cinquante centimes de plus", kNone},
      {"", kNone},
  });
}

TEST(FrenchMoneyAmount, GroupsByThree) {
  EXPECT_EQ(itn_fr_money_amount("mille"), std::optional<std::string>("1 000"));
  EXPECT_EQ(itn_fr_money_amount("cent mille"), std::optional<std::string>("100 000"));
  EXPECT_EQ(itn_fr_money_amount("neuf cent quatre-vingt-dix-neuf"), std::optional<std::string>("999"));
  EXPECT_EQ(itn_fr_money_amount(" Zéro "), std::optional<std::string>("0"));
  EXPECT_EQ(itn_fr_money_amount("virgule cinq"), std::optional<std::string>(",5"));
  EXPECT_EQ(itn_fr_money_amount(""), std::nullopt);
  EXPECT_EQ(itn_fr_money_amount("cent trillions"), std::nullopt);
}

TEST(FrenchDateTag, DayAndMonth) {
  test::expect_cases(itn_fr_date_tag, std::vector<Case>{
      {"premier mai", "1ᵉʳ mai"},
      {"première mai", "1ᵉʳ mai"},
      {"Premier Mai", "1ᵉʳ mai"},
      {"quinze août", "15 août"},
      {"trente et un décembre", "31 décembre"},
      {"quarante février", "40 février"},
      {"trois mars deux mille", "3 mars 2000"},
      {"premier janvier deux mille vingt-quatre", "1ᵉʳ janvier 2024"},
      {"douze juillet mil", kNone},
  });
}

TEST(FrenchDateTag, RefusesWhatIsNoDate) {
  test::expect_cases(itn_fr_date_tag, std::vector<Case>{
      {"quinze aout", kNone},
      {"quinze mars prochain", kNone},
      {"mai", kNone},
      {"le premier mai", kNone},
      {"trois maisons", kNone},
      {"deux pommes", kNone},
      {"", kNone},
  });
}

}  // namespace
}  // namespace txnorm

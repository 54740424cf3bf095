#include "textnorm/src/itn/fr/Decimal.h"

#include <gtest/gtest.h>

#include <vector>

#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

TEST(FrenchDecimalTag, CommaForms) {
  test::expect_cases(itn_fr_decimal_tag, std::vector<Case>{
      {"trois virgule quatorze", "3,14"},
      {"zéro virgule cinq", "0,5"},
      {"zero virgule zero cinq", "0,05"},
      {"un virgule vingt-cinq", "1,25"},
      {"trois virgule un quatre un cinq neuf", "3,141 59"},
      {"mille deux cents virgule cinq", "1 200,5"},
      {"deux millions virgule cinq", "2 000 000,5"},
      {"virgule cinq", ",5"},
      {"moins virgule cinq", "-,5"},
      {"moins trois virgule cinq", "-3,5"},
      {"Trois Virgule Quatorze", "3,14"},
  });
}

TEST(FrenchDecimalTag, ScaleWordEndings) {
  test::expect_cases(itn_fr_decimal_tag, std::vector<Case>{
      {"deux millions", "2 millions"},
      {"Deux Millions", "2 Millions"},
      {"un virgule cinq milliard", "1,5 milliard"},
      {"deux mille", "2 mille"},
      {"cinq cent mille", "500 mille"},
      {"mille deux cents millions", "1200 millions"},
      {"zéro million", "0 million"},
      {"trois billiards", "3 billiards"},
      {"cent trillions", "100 trillions"},
  });
}

TEST(FrenchDecimalTag, RefusesWhatIsNoDecimal) {
  test::expect_cases(itn_fr_decimal_tag, std::vector<Case>{
      {"moins deux millions", kNone},
      {"millions", kNone},
      {"trois", kNone},
      {"trois virgule", kNone},
      {"trois virgule virgule cinq", kNone},
      {"trois virgule pommes", kNone},
      {"pommes virgule cinq", kNone},
      {"", kNone},
  });
}

TEST(FrenchDecimalCompose, GroupsBothParts) {
  EXPECT_EQ(itn_fr_decimal_compose("un million deux cent mille trois cent quarante-cinq virgule un deux trois "
                                   "quatre cinq six sept"),
            std::optional<std::string>("1 200 345,123 456 7"));
  EXPECT_EQ(itn_fr_decimal_compose("trois virgule dix"), std::optional<std::string>("3,10"));
  EXPECT_EQ(itn_fr_decimal_compose("trois"), std::nullopt);
}

TEST(FrenchIntegerOrZero, ReadsZeroAndNumberWords) {
  EXPECT_EQ(itn_fr_integer_or_zero(" Zéro "), std::optional<std::int64_t>(0));
  EXPECT_EQ(itn_fr_integer_or_zero("zero"), std::optional<std::int64_t>(0));
  EXPECT_EQ(itn_fr_integer_or_zero("deux cents"), std::optional<std::int64_t>(200));
  EXPECT_EQ(itn_fr_integer_or_zero(""), std::nullopt);
  EXPECT_EQ(itn_fr_integer_or_zero("pommes"), std::nullopt);
  // Beyond the signed 64-bit range: no value rather than its low bits.
  EXPECT_EQ(itn_fr_integer_or_zero("cent trillions"), std::nullopt);
}

}  // namespace
}  // namespace txnorm

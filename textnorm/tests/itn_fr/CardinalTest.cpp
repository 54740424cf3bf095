#include "textnorm/src/itn/fr/Cardinal.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

TEST(FrenchNumberWords, ReadsTensUnitsAndScales) {
  struct Row {
    std::string words;
    std::optional<long long> value;
  };
  const std::vector<Row> rows{
      {"quatre-vingts", 80},
      {"quatre-vingt-dix-sept", 97},
      {"soixante-dix", 70},
      {"soixante et onze", 71},
      {"septante-deux", 72},
      {"huitante", 80},
      {"octante", 80},
      {"nonante-neuf", 99},
      {"vingt-et-un", 21},
      {"vingt et un", 21},
      {"vingt deux", 22},
      {"cent", 100},
      {"cents", 100},
      {"deux cents", 200},
      {"cent un", 101},
      {"deux cent quatre-vingt-dix-neuf", 299},
      {"trois cent quatre-vingts", 380},
      {"mille", 1000},
      {"deux mille vingt-quatre", 2024},
      {"cent mille", 100000},
      {"deux millions trois cent mille", 2300000},
      {"un milliard", 1000000000},
      {"trillion", 1000000000000000000},
      {"mille mille", 2000},
      {"deux vingts", 40},
      {"trois vingts", 60},
      {"zero un", 1},
      {"zero", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"et un", std::nullopt},
      {"un et", std::nullopt},
      {"mil", std::nullopt},
      {"zéro", std::nullopt},
      {"Vingt", std::nullopt},
      {"vingt pommes", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("words: \"" + row.words + "\"");
    auto value = itn_fr_number_words(row.words);
    if (row.value) {
      ASSERT_TRUE(value.has_value());
      EXPECT_EQ(static_cast<long long>(*value), *row.value);
    } else {
      EXPECT_FALSE(value.has_value());
    }
  }
}

TEST(FrenchNumberWords, UsesTheWholeSignedRangeAndRefusesToWrap) {
  // "cent" multiplies the pending group: ten "cent" make 10^20, and a
  // trillion more 10^38, inside the range.
  const std::string ten_cents = "cent cent cent cent cent cent cent cent cent cent";
  auto large = itn_fr_number_words(ten_cents + " trillions");
  ASSERT_TRUE(large.has_value());
  __int128 expected = 1;
  for (int i = 0; i < 38; ++i) expected *= 10;
  EXPECT_TRUE(*large == expected);
  // One more "cent" gives 10^40, which does not fit: no value rather than a
  // wrapped one, whether the product or the sum leaves the range.
  EXPECT_FALSE(itn_fr_number_words("cent " + ten_cents + " trillions").has_value());
  EXPECT_FALSE(itn_fr_number_words(ten_cents + " trillions " + ten_cents + " trillions").has_value());
}

TEST(FrenchCardinalTag, WritesNumberWordsAsDigits) {
  test::expect_cases(itn_fr_cardinal_tag, std::vector<Case>{
      {"quatre-vingt-dix-sept", "97"},
      {"vingt-et-un", "21"},
      {"vingt et un", "21"},
      {"soixante et onze", "71"},
      {"deux cents", "200"},
      {"cent un", "101"},
      {"deux mille vingt-quatre", "2024"},
      {"deux millions trois cent mille", "2300000"},
      {"trillion", "1000000000000000000"},
      {"cent trillions", "100000000000000000000"},
      {"dix", "10"},
      {"seize", "16"},
      {"vingt", "20"},
      {"Vingt-Deux", "22"},
      {"  cent  ", "100"},
      {"zero", "zero"},
      {"moins deux cents", "-200"},
      {"moins vingt et un", "-21"},
      {"moins mille", "-1000"},
      {"vingt\tdeux", "22"},
  });
}

TEST(FrenchCardinalTag, LeavesDigitsAndUnmarkedPhrasesAlone) {
  test::expect_cases(itn_fr_cardinal_tag, std::vector<Case>{
      {"un", kNone},
      {"une", kNone},
      {"deux", kNone},
      {"Neuf", kNone},
      {"vingt deux", kNone},
      {"moins vingt", kNone},
      {"zéro", kNone},
      {"mil", kNone},
      {"deux mil", kNone},
      {"moins", kNone},
      {"deux pommes", kNone},
      {"cent pommes", kNone},
      {"", kNone},
  });
}

}  // namespace
}  // namespace txnorm

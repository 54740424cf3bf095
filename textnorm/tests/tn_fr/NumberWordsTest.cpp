#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "textnorm/src/tn/fr/Mod.h"

namespace txnorm {
namespace {

TEST(FrenchNumberWords, Values) {
  struct Row {
    std::int64_t value;
    const char* words;
  };
  const std::vector<Row> rows = {
      {0, "zero"},
      {-1, "moins un"},
      {-80, "moins quatre-vingts"},
      {16, "seize"},
      {17, "dix-sept"},
      {21, "vingt et un"},
      {22, "vingt-deux"},
      {61, "soixante et un"},
      {69, "soixante-neuf"},
      {70, "soixante-dix"},
      {71, "soixante et onze"},
      {72, "soixante-douze"},
      {77, "soixante-dix-sept"},
      {80, "quatre-vingts"},
      {81, "quatre-vingt-un"},
      {90, "quatre-vingt-dix"},
      {91, "quatre-vingt-onze"},
      {99, "quatre-vingt-dix-neuf"},
      {100, "cent"},
      {101, "cent un"},
      {180, "cent quatre-vingts"},
      {200, "deux cents"},
      {201, "deux cent un"},
      {300, "trois cents"},
      {1000, "mille"},
      {1001, "mille un"},
      {1200, "mille deux cent"},
      {1300, "mille trois cent"},
      {21000, "vingt et un mille"},
      {80000, "quatre-vingts mille"},
      {300000, "trois cent mille"},
      {1000000, "un million"},
      {2000000, "deux millions"},
      {80000000, "quatre-vingts millions"},
      {300000000, "trois cent millions"},
      {2000000000, "deux milliards"},
      {1000000000000000000, "un trillion"},
      {std::numeric_limits<std::int64_t>::max(),
       "neuf trillions deux cent vingt-trois billiards trois cent soixante-douze billions trente-six milliards "
       "huit cent cinquante-quatre millions sept cent soixante-quinze mille huit cent sept"},
      {std::numeric_limits<std::int64_t>::min(),
       "moins neuf trillions deux cent vingt-trois billiards trois cent soixante-douze billions trente-six "
       "milliards huit cent cinquante-quatre millions sept cent soixante-quinze mille huit cent huit"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    EXPECT_EQ(tn_fr_number_to_words(row.value), row.words);
  }
}

TEST(FrenchNumberWords, LargestUnsignedAndPieces) {
  EXPECT_EQ(tn_fr_positive_to_words(std::numeric_limits<std::uint64_t>::max()),
            "dix-huit trillions quatre cent quarante-six billiards sept cent quarante-quatre billions "
            "soixante-treize milliards sept cent neuf millions cinq cent cinquante et un mille six cent quinze");
  EXPECT_EQ(tn_fr_positive_to_words(0), "");
  EXPECT_EQ(tn_fr_below_thousand(200, true), "deux cents");
  EXPECT_EQ(tn_fr_below_thousand(200, false), "deux cent");
  EXPECT_EQ(tn_fr_below_thousand(0, true), "");
  EXPECT_EQ(tn_fr_digit_words("05"), "zero cinq");
  EXPECT_EQ(tn_fr_digit_words("a1-2"), "un deux");
  EXPECT_EQ(tn_fr_digit_words("abc"), "");
  EXPECT_EQ(tn_fr_year_words(0), "zero");
  EXPECT_EQ(tn_fr_year_words(1789), "mille sept cent quatre-vingt-neuf");
}

}  // namespace
}  // namespace txnorm

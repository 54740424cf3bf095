#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "textnorm/src/tn/ja/Mod.h"

namespace txnorm {
namespace {

TEST(JapaneseNumberWords, Values) {
  struct Row {
    std::int64_t value;
    const char* words;
  };
  const std::vector<Row> rows = {
      {0, "zero"},
      {4, "yon"},
      {10, "juu"},
      {11, "juu ichi"},
      {20, "ni juu"},
      {80, "hachi juu"},
      {99, "kyuu juu kyuu"},
      {100, "hyaku"},
      {110, "hyaku juu"},
      {300, "sanbyaku"},
      {600, "roppyaku"},
      {800, "happyaku"},
      {1000, "sen"},
      {1001, "sen ichi"},
      {1234, "sen ni hyaku san juu yon"},
      {3000, "sanzen"},
      {6000, "roku sen"},
      {8000, "hassen"},
      {10000, "ichi man"},
      {12345, "ichi man ni sen sanbyaku yon juu go"},
      {100000000, "ichi oku"},
      {100010000, "ichi oku ichi man"},
      {123456789, "ichi oku ni sen sanbyaku yon juu go man roku sen nana hyaku hachi juu kyuu"},
      {1000000000000, "ichi man oku"},
      {1000100000000, "ichi man ichi oku"},
      {2000000000000, "ni man oku"},
      {1234567890123,
       "ichi man ni sen sanbyaku yon juu go oku roku sen nana hyaku hachi juu kyuu man hyaku ni juu san"},
      {9999999999999999,
       "kyuu sen kyuu hyaku kyuu juu kyuu man kyuu sen kyuu hyaku kyuu juu kyuu oku kyuu sen kyuu hyaku kyuu "
       "juu kyuu man kyuu sen kyuu hyaku kyuu juu kyuu"},
      {-5, "mainasu go"},
      // From 10^16 on, digit by digit.
      {10000000000000000, "ichi zero zero zero zero zero zero zero zero zero zero zero zero zero zero zero zero"},
      {std::numeric_limits<std::int64_t>::max(),
       "kyuu ni ni san san nana ni zero san roku hachi go yon nana nana go hachi zero nana"},
      {std::numeric_limits<std::int64_t>::min(),
       "mainasu kyuu ni ni san san nana ni zero san roku hachi go yon nana nana go hachi zero hachi"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    EXPECT_EQ(tn_ja_number_to_words(row.value), row.words);
  }
  EXPECT_EQ(tn_ja_group_to_words(0), "");
  EXPECT_EQ(tn_ja_unsigned_to_words(0), "");
}

}  // namespace
}  // namespace txnorm

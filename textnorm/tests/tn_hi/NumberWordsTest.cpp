#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "textnorm/src/tn/hi/Mod.h"

namespace txnorm {
namespace {

TEST(HindiNumberWords, Values) {
  struct Row {
    std::int64_t value;
    const char* words;
  };
  const std::vector<Row> rows = {
      {0, "shunya"},
      {-7, "rhin saat"},
      {19, "unees"},
      {99, "ninyaanbe"},
      {100, "ek sau"},
      {101, "ek sau ek"},
      {1000, "ek hazaar"},
      {1050, "ek hazaar pachaas"},
      {100000, "ek lakh"},
      {250000, "do lakh pachaas hazaar"},
      {10000000, "ek crore"},
      {12345678, "ek crore teis lakh paintaalees hazaar chhah sau athahattar"},
      {1000000000, "ek sau crore"},
      {2500000000, "do sau pachaas crore"},
      // A count of 100..9999 reads its hundreds as one word before "sau".
      {25000000000, "pachchees sau crore"},
      {100000000000, "ek arab"},
      {10000000000000, "ek kharab"},
      {std::numeric_limits<std::int64_t>::max(),
       "baanbe sau teis sau saintees kharab bees arab chhattees sau pachaasi crore saintaalees lakh pachahattar "
       "hazaar aath sau saat"},
      {std::numeric_limits<std::int64_t>::min(),
       "rhin baanbe sau teis sau saintees kharab bees arab chhattees sau pachaasi crore saintaalees lakh "
       "pachahattar hazaar aath sau aath"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    EXPECT_EQ(tn_hi_number_to_words(row.value), row.words);
  }
}

TEST(HindiNumberWords, GroupCountsAndDigits) {
  EXPECT_EQ(tn_hi_hundreds_words(1234), "baarah sau chautees");
  EXPECT_EQ(tn_hi_hundreds_words(12345), "ek sau teis sau paintaalees");
  EXPECT_EQ(tn_hi_positive_to_words(std::numeric_limits<std::uint64_t>::max()),
            "ek sau chauraasi sau chhiyaalees sau chauhattar kharab chaalis arab tihattar sau sattar crore "
            "pachaanbe lakh ikyaavan hazaar chhah sau pandrah");
  EXPECT_EQ(tn_hi_digit_words("0.25"), "shunya do paanch");
  EXPECT_EQ(tn_hi_digit_words("\xE0\xA5\xAC"), "");
}

}  // namespace
}  // namespace txnorm

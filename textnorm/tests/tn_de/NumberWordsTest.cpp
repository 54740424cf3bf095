#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "textnorm/src/tn/de/Mod.h"

namespace txnorm {
namespace {

TEST(GermanNumberWords, Values) {
  struct Row {
    std::int64_t value;
    const char* words;
  };
  const std::vector<Row> rows = {
      {0, "null"},
      {1, "eins"},
      {-1, "minus eins"},
      {-5, "minus fuenf"},
      {12, "zwoelf"},
      {16, "sechzehn"},
      {17, "siebzehn"},
      {21, "einundzwanzig"},
      {30, "dreissig"},
      {35, "fuenfunddreissig"},
      {70, "siebzig"},
      {99, "neunundneunzig"},
      {100, "einhundert"},
      {101, "einhunderteins"},
      {121, "einhunderteinundzwanzig"},
      {512, "fuenfhundertzwoelf"},
      {700, "siebenhundert"},
      {1000, "eintausend"},
      {1001, "eintausendeins"},
      {1100, "eintausend einhundert"},
      {1999, "eintausend neunhundertneunundneunzig"},
      {2000, "zweitausend"},
      {2025, "zweitausendfuenfundzwanzig"},
      {101000, "einhunderteinstausend"},
      {123456, "einhundertdreiundzwanzigtausend vierhundertsechsundfuenfzig"},
      {1000000, "eine million"},
      {2500000, "zwei millionen fuenfhunderttausend"},
      {101000000, "einhunderteins millionen"},
      {1000001000, "eine milliarde eintausend"},
      {3000000001, "drei milliarden eins"},
      {1000000000000, "eine billion"},
      {999999999999999,
       "neunhundertneunundneunzig billionen neunhundertneunundneunzig milliarden neunhundertneunundneunzig "
       "millionen neunhundertneunundneunzigtausend neunhundertneunundneunzig"},
      {-999999999999999,
       "minus neunhundertneunundneunzig billionen neunhundertneunundneunzig milliarden neunhundertneunundneunzig "
       "millionen neunhundertneunundneunzigtausend neunhundertneunundneunzig"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    auto words = tn_de_number_to_words(row.value);
    ASSERT_TRUE(words.has_value());
    EXPECT_EQ(*words, row.words);
  }
}

TEST(GermanNumberWords, MagnitudesFromTenToTheFifteenHaveNoReading) {
  for (std::int64_t value : {std::int64_t{1000000000000000}, std::int64_t{-1000000000000000},
                             std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()}) {
    SCOPED_TRACE(value);
    EXPECT_FALSE(tn_de_number_to_words(value).has_value());
  }
  EXPECT_FALSE(tn_de_positive_to_words(0).has_value());
  EXPECT_FALSE(tn_de_positive_to_words(std::numeric_limits<std::uint64_t>::max()).has_value());
}

TEST(GermanNumberWords, DigitAndOrdinalWords) {
  EXPECT_EQ(tn_de_digit_words("3,14"), "drei eins vier");
  EXPECT_EQ(tn_de_digit_words("ab"), "");
  EXPECT_EQ(tn_de_digit_words("0\xC3\xBC" "9"), "null neun");
  struct Row {
    std::uint32_t value;
    const char* word;
  };
  for (const Row& row : std::vector<Row>{{0, "nullter"},
                                         {1, "erster"},
                                         {3, "dritter"},
                                         {7, "siebter"},
                                         {8, "achter"},
                                         {9, "neunter"},
                                         {10, "zehnter"},
                                         {12, "zwoelfter"},
                                         {19, "neunzehnter"},
                                         {20, "zwanzigster"},
                                         {31, "einunddreissigster"},
                                         {4294967295u,
                                          "vier milliarden zweihundertvierundneunzig millionen "
                                          "neunhundertsiebenundsechzigtausend zweihundertfuenfundneunzigster"}}) {
    EXPECT_EQ(tn_de_ordinal_words(row.value), row.word) << row.value;
  }
}

}  // namespace
}  // namespace txnorm

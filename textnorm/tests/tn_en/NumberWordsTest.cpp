#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "textnorm/src/tn/en/Mod.h"
#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

constexpr U128 kQuintillion = 1000000000000000000ull;

TEST(EnglishNumberWords, Cardinals) {
  struct Row {
    std::int64_t n;
    const char* words;
  };
  for (const Row& r : std::initializer_list<Row>{
           {0, "zero"},
           {7, "seven"},
           {40, "forty"},
           {110, "one hundred ten"},
           {1000, "one thousand"},
           {100000, "one hundred thousand"},
           {1000000, "one million"},
           {1000001, "one million one"},
           {1001000, "one million one thousand"},
           {1234567, "one million two hundred thirty four thousand five hundred sixty seven"},
           {-5, "minus five"},
           {std::numeric_limits<std::int64_t>::max(),
            "nine quintillion two hundred twenty three quadrillion three hundred seventy two trillion thirty six "
            "billion eight hundred fifty four million seven hundred seventy five thousand eight hundred seven"},
           {std::numeric_limits<std::int64_t>::min(),
            "minus nine quintillion two hundred twenty three quadrillion three hundred seventy two trillion thirty "
            "six billion eight hundred fifty four million seven hundred seventy five thousand eight hundred eight"},
       }) {
    EXPECT_EQ(tn_en_number_to_words(r.n), r.words) << static_cast<long long>(r.n);
  }
}

TEST(EnglishNumberWords, ChunksHaveNoAnd) {
  EXPECT_EQ(en_chunk_words(342), "three hundred forty two");
  EXPECT_EQ(en_chunk_words(1500), "fifteen hundred");
  EXPECT_EQ(en_chunk_words(1999), "nineteen hundred ninety nine");
  EXPECT_EQ(en_chunk_words(0), "");
}

TEST(EnglishNumberWords, AndReading) {
  struct Row {
    U128 n;
    const char* words;
  };
  for (const Row& r : std::initializer_list<Row>{
           {0, "zero"},
           {105, "one hundred and five"},
           {110, "one hundred and ten"},
           {300, "three hundred"},
           {1105, "one thousand one hundred and five"},
           {2000050, "two million fifty"},
           {105000, "one hundred five thousand"},
           {1000 * kQuintillion, "ten hundred quintillion"},
           {1999 * kQuintillion + 999, "nineteen hundred ninety nine quintillion nine hundred and ninety nine"},
       }) {
    EXPECT_EQ(tn_en_number_to_words_and(r.n), r.words);
  }
  // From 2 × 10^21 the quintillion count leaves the group reader: no reading.
  EXPECT_EQ(tn_en_number_to_words_and(2000 * kQuintillion), std::nullopt);
  EXPECT_EQ(tn_en_number_to_words_and(~static_cast<U128>(0)), std::nullopt);
}

TEST(EnglishNumberWords, Ordinals) {
  struct Row {
    std::int64_t n;
    const char* words;
  };
  for (const Row& r : std::initializer_list<Row>{{1, "first"},
                                                 {2, "second"},
                                                 {8, "eighth"},
                                                 {9, "ninth"},
                                                 {12, "twelfth"},
                                                 {21, "twenty first"},
                                                 {40, "fortieth"},
                                                 {100, "one hundredth"},
                                                 {1000000, "one millionth"},
                                                 {1000000000000000, "one quadrillionth"},
                                                 {0, "zeroth"},
                                                 {-3, "minus third"}}) {
    EXPECT_EQ(tn_en_ordinal_words(r.n), r.words) << static_cast<long long>(r.n);
  }
  EXPECT_EQ(en_ordinalize_words("   "), "   ");
  EXPECT_EQ(en_ordinalize_words("One"), "Oneth");  // the map is case-sensitive
}

TEST(EnglishNumberWords, Fractions) {
  auto plain = [](std::string_view t) { return en_fraction_words(t, false); };
  test::expect_cases(plain, std::vector<Case>{
      {"3/4", "three quarters"},
      {"1/4", "one quarter"},
      {"1/2", "one half"},
      {"2/2", "two halves"},
      {"5/8", "five eighths"},
      {"1/10", "one tenth"},
      {"3/21", "three twenty firsts"},
      {"7/1", "seven over one"},
      {"1/4th", "one quarter"},
      {"1/4TH", "one quarter"},
      {"5/0", "five zeroths"},
      {"-1/2", "minus one halves"},
      {" 3 / 4 ", "three quarters"},
      {"+1/3", "one third"},
      {"1/2 cup", kNone},
      {"3", kNone},
      {"/4", kNone},
      {"-/4", kNone},
      {"1/", kNone},
      {"1/th", kNone},
      {"99999999999999999999/2", kNone},
  });
  EXPECT_EQ(en_fraction_words("1/2", true), "a half");
  EXPECT_EQ(en_fraction_words("1/3", true), "one third");
}

TEST(EnglishIntegerParses, SignsAndOverflow) {
  EXPECT_EQ(en_parse_i64("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(en_parse_i64("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(en_parse_i64("9223372036854775808"), std::nullopt);
  EXPECT_EQ(en_parse_i64("-9223372036854775809"), std::nullopt);
  EXPECT_EQ(en_parse_i64("+7"), 7);
  EXPECT_EQ(en_parse_i64("-"), std::nullopt);
  EXPECT_EQ(en_parse_i64("+-7"), std::nullopt);
  EXPECT_EQ(en_parse_u128("340282366920938463463374607431768211455"), ~static_cast<U128>(0));
  EXPECT_EQ(en_parse_u128("340282366920938463463374607431768211456"), std::nullopt);
  EXPECT_EQ(en_parse_u128(""), std::nullopt);
}

}  // namespace
}  // namespace txnorm

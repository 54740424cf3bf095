#include "textnorm/src/itn/de/Cardinal.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "textnorm/src/itn/de/DeText.h"
#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

TEST(GermanSplitCompounds, CutsWrittenTogetherNumbers) {
  struct Row {
    std::string in, out;
  };
  const std::vector<Row> rows = {
      {"dreihundertfünfundzwanzig", "drei hundert fünf und zwanzig"},
      {"einhunderteins", "ein hundert eins"},
      {"neunzehnhundertneunzig", "neunzehn hundert neunzig"},
      {"zehntausend", "zehn tausend"},
      {"dreizehnhundert", "dreizehn hundert"},
      {"sechzehn", "sechzehn"},
      {"siebzigtausendsiebzehn", "siebzig tausend siebzehn"},
      {"einerlei", "einerlei"},                           // "lei" is no part
      {"dreihundertx", "dreihundertx"},                   // fewer than three bytes left
      {"zwei-hundert  und\tdrei", "zwei hundert und drei"},  // hyphens and white space
      {"minus dreißig", "minus dreißig"},
      {"", ""},
  };
  for (const Row& r : rows) EXPECT_EQ(itn_de_split_compounds(r.in), r.out) << r.in;
}

TEST(GermanCardinalParse, ReadsNumberPhrases) {
  struct Row {
    std::string in;
    std::optional<long long> value;
  };
  const std::vector<Row> rows = {
      {"einundzwanzig", 21},
      {"dreiunddreißig", 33},
      {"dreiunddreissig", 33},
      {"fuenfundzwanzig", std::nullopt},  // no ASCII form of ü
      {"drei", 3},
      {"null", std::nullopt},
      {"hundert", std::nullopt},
      {"tausend", std::nullopt},
      {"million", std::nullopt},
      {"einhundert", 100},
      {"hundertzwei", 102},
      {"tausendundeins", 1001},
      {"zweitausenddreihundertvierundfünfzig", 2354},
      {"zwei millionen dreihunderttausend", 2300000},
      {"eine milliarde fünfhundert millionen", 1500000000},
      {"eine trillion", 1000000000000000000},
      {"drei vier", 7},
      {"zwanzig drei", 23},
      {"tausend tausend", 2000},
      {"zwei hundert drei hundert", 20300},
      {"dreitausend millionen", 3000000000},
      {"und zwanzig", std::nullopt},
      {"zwanzig und", std::nullopt},
      {"drei und und vier", std::nullopt},
      {"drei minus zwei", std::nullopt},
      {"null null", std::nullopt},
      {"", std::nullopt},
  };
  for (const Row& r : rows) {
    auto got = itn_de_cardinal_parse(r.in);
    if (r.value) {
      ASSERT_TRUE(got.has_value()) << r.in;
      EXPECT_EQ(static_cast<long long>(*got), *r.value) << r.in;
    } else {
      EXPECT_FALSE(got.has_value()) << r.in;
    }
  }
}

TEST(GermanCardinalParse, LargeValuesUse128BitsAndOverflowGivesNothing) {
  // Scale words of a million and more add up rather than nest.
  EXPECT_EQ(de::to_decimal(*itn_de_cardinal_parse("eine trillion trillionen")), "2000000000000000000");
  // 10^21: beyond 64 bits, well inside 128.
  auto big = itn_de_cardinal_parse("tausend trillionen");
  ASSERT_TRUE(big.has_value());
  EXPECT_EQ(de::to_decimal(*big), "1000000000000000000000");
  // Each further "hundert" multiplies by a hundred: 100^19 = 10^38 still fits,
  // 100^20 leaves the signed 128-bit range and gives no value, not a wrapped one.
  std::string phrase = "ein";
  for (int i = 0; i < 19; ++i) phrase += " hundert";
  auto largest = itn_de_cardinal_parse(phrase);
  ASSERT_TRUE(largest.has_value());
  EXPECT_EQ(de::to_decimal(*largest), "1" + std::string(38, '0'));
  EXPECT_FALSE(itn_de_cardinal_parse(phrase + " hundert").has_value());
}

TEST(GermanCardinalTag, WritesDigits) {
  test::expect_cases(itn_de_cardinal_tag, std::vector<Case>{
      {"einundzwanzig", "21"},
      {"neunundneunzig", "99"},
      {"zehn", "10"},
      {"Zwölf", "12"},
      {"siebzig", "70"},
      {"hunderteins", "101"},
      {"eintausend", "1000"},
      {"neunzehnhundertneunzig", "1990"},
      {"zehntausend", "10000"},
      {"dreizehnhundert", "1300"},
      {"sechzehn", "16"},
      {"eine million", "1000000"},
      {"zwei-hundert", "200"},
      {"zwei hundert", "200"},
      {"  einundzwanzig  ", "21"},
      {"drei\tvier", "7"},  // no blank: parsed directly
  });
}

TEST(GermanCardinalTag, KeepsSingleDigitWords) {
  test::expect_cases(itn_de_cardinal_tag, std::vector<Case>{
      {"null", "null"},
      {"Drei", "drei"},
      {"eins", "eins"},
      {"einer", "einer"},
      {"NEUN", "neun"},
  });
}

TEST(GermanCardinalTag, NegativeNumbersAndRejections) {
  test::expect_cases(itn_de_cardinal_tag, std::vector<Case>{
      {"minus fünf", "-5"},
      {"minus zwanzig", "-20"},
      {"Minus dreihundert", "-300"},
      {"drei minus zwei", kNone},
      {"minus", kNone},
      {"drei vier", kNone},  // two words without a scale, "und" or "minus"
      {"hundert", kNone},
      {"fuenf", kNone},
      {"", kNone},
      {"   ", kNone},
      {"drei äpfel", kNone},
  });
}

}  // namespace
}  // namespace txnorm

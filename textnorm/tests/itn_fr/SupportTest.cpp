#include "textnorm/src/itn/fr/Support.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "textnorm/src/itn/fr/Tables.h"

namespace txnorm {
namespace {

using Text = std::optional<std::string>;

TEST(FrenchEmailPart, WritesOneSideOfAnAddress) {
  const std::vector<std::pair<std::string, std::string>> rows{
      {"contact point info", "contact.info"},
      {"a b c tiret deux", "abc-2"},
      {"info un deux trois", "info123"},
      {"zéro six", "06"},
      {"a sous-tiret b", "a_b"},
      {"a underscore b", "a_b"},
      {"a tiret du bas b", "a_b"},
      {"a tiret du b", "a-dub"},
      {"point com", ".com"},
      {"", ""},
  };
  for (const auto& [spoken, written] : rows) EXPECT_EQ(itn_fr_email_part(spoken), written) << spoken;
}

TEST(FrenchDigitWordValue, LowerCaseDigitWordsOnly) {
  const std::vector<std::pair<std::string, std::optional<int>>> rows{
      {"zero", 0}, {"zéro", 0}, {"une", 1}, {"un", 1}, {"six", 6}, {"neuf", 9},
      {"sixième", std::nullopt}, {"Six", std::nullopt}, {"dix", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& [word, value] : rows) EXPECT_EQ(itn_fr_digit_word_value(word), value) << word;
}

TEST(FrenchMeasureNumber, ReadsTheNumberOfAMeasure) {
  EXPECT_EQ(itn_fr_measure_number("zéro"), Text("0"));
  EXPECT_EQ(itn_fr_measure_number("zero"), Text("0"));
  EXPECT_EQ(itn_fr_measure_number("deux virgule cinq"), Text("2,5"));
  EXPECT_EQ(itn_fr_measure_number("mille deux cent"), Text("1 200"));
  EXPECT_EQ(itn_fr_measure_number("un million deux cent trente-quatre mille cinq cent soixante-sept"),
            Text("1 234 567"));
  EXPECT_EQ(itn_fr_measure_number("neuf cent quatre-vingt-dix-neuf"), Text("999"));
  EXPECT_EQ(itn_fr_measure_number("douze"), Text("12"));
  EXPECT_EQ(itn_fr_measure_number("pommes"), std::nullopt);
  EXPECT_EQ(itn_fr_measure_number("trois virgule"), std::nullopt);
  EXPECT_EQ(itn_fr_measure_number(""), std::nullopt);
}

TEST(FrenchOrdinalStemWord, LongestStemTheWordBeginsWith) {
  const auto& stems = FR_ORDINAL_STEMS();
  const std::vector<std::pair<std::string, Text>> rows{
      {"quatr", "quatre"},   {"vingt", "vingt"},        {"cinquante", "cinquante"},
      {"cinquième", "cinq"}, {"millionième", "million"}, {"milliard", "milliard"},
      {"mill", "mille"},     {"soixant", "soixante"},   {"et", "et"},
      {"un", "un"},          {"", std::nullopt},
  };
  for (const auto& [word, cardinal] : rows) EXPECT_EQ(itn_fr_ordinal_stem_word(stems, word), cardinal) << word;
}

}  // namespace
}  // namespace txnorm

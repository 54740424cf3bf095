#include "textnorm/src/itn/de/Tables.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "textnorm/src/itn/de/Cardinal.h"
#include "textnorm/src/itn/de/Electronic.h"
#include "textnorm/src/lib/ItnDrivers.h"

namespace txnorm {
namespace {

TEST(GermanWordTables, NumberWords) {
  const auto& numbers = DE_ITN_NUMBER_WORDS();
  EXPECT_EQ(numbers.size(), 23u);
  for (const char* one : {"ein", "eine", "einer", "eins"}) EXPECT_EQ(numbers.at(one), 1u) << one;
  EXPECT_EQ(numbers.at("zwölf"), 12u);
  EXPECT_EQ(numbers.count("fuenf"), 0u);
  EXPECT_EQ(numbers.find(std::string_view("neunzehn"))->second, 19u);

  const auto& tens = DE_ITN_TENS_WORDS();
  EXPECT_EQ(tens.size(), 9u);
  EXPECT_EQ(tens.at("dreißig"), 30u);
  EXPECT_EQ(tens.at("dreissig"), 30u);

  const auto& scales = DE_ITN_SCALE_WORDS();
  EXPECT_EQ(scales.size(), 12u);
  EXPECT_EQ(scales.at("million"), scales.at("millionen"));
  EXPECT_EQ(scales.at("trillionen"), static_cast<unsigned __int128>(1000000000000000000ull));
  EXPECT_EQ(scales.at("billiarde"), static_cast<unsigned __int128>(1000000000000000ull));
}

TEST(GermanWordTables, OrderedListsKeepTheirOrder) {
  const auto& abbreviations = abbreviation_table();
  ASSERT_EQ(abbreviations.size(), 11u);
  EXPECT_EQ(abbreviations.front().first, "zum beispiel");
  EXPECT_EQ(abbreviations[1].second, "d.h.");
  EXPECT_EQ(abbreviations[2].second, "d.h.");
  EXPECT_EQ(abbreviations.back().second, "Nr.");
  // "miss" stands before "misses", which a whole-word match keeps apart.
  EXPECT_EQ(abbreviations[8].first, "miss");

  const std::vector<std::string> digits = {"null", "eins", "ein", "eine", "einer", "zwei", "drei",
                                           "vier", "fünf", "sechs", "sieben", "acht", "neun"};
  EXPECT_EQ(DE_ITN_DIGIT_WORDS(), digits);
  EXPECT_EQ(ITN_DE_KEPT_DIGIT_WORDS(), digits);
}

TEST(GermanWordTables, PunctuationNamesMatchTheCascadeTagger) {
  const auto& punctuation = DE_ITN_PUNCTUATION();
  ASSERT_EQ(punctuation.size(), 9u);
  EXPECT_EQ(punctuation[7].second, "\xE2\x80\x94");  // em dash
  EXPECT_EQ(punctuation[8].second, "\"");
  for (const auto& [spoken, mark] : punctuation) {
    EXPECT_EQ(itn_de_word_table_tag(spoken), mark) << spoken;
    EXPECT_EQ(itn_de_punctuation_tag(spoken), mark) << spoken;
  }
  EXPECT_EQ(itn_de_word_table_tag("  Anführungszeichen "), "\"");
  EXPECT_EQ(itn_de_word_table_tag("punkt punkt"), std::nullopt);
  EXPECT_EQ(itn_de_word_table_tag("punkte"), std::nullopt);
}

TEST(GermanWordTables, FirstUseFromManyThreadsBuildsOneTable) {
  std::vector<std::thread> threads;
  std::vector<const void*> seen(8);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&seen, i] {
      seen[i] = &DE_ITN_NUMBER_WORDS();
      EXPECT_EQ(itn_de_cardinal_parse("dreihundertfünfundzwanzig"), 325);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(std::set<const void*>(seen.begin(), seen.end()).size(), 1u);
}

}  // namespace
}  // namespace txnorm

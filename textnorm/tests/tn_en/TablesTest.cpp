#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textnorm/src/lib/RuleHelpers.h"
#include "textnorm/src/lib/TnRuleDrivers.h"
#include "textnorm/src/tn/de/Tables.h"
#include "textnorm/src/tn/en/Tables.h"
#include "textnorm/src/tn/es/Tables.h"
#include "textnorm/src/tn/fr/Tables.h"
#include "textnorm/src/tn/hi/Tables.h"
#include "textnorm/src/tn/ja/Tables.h"
#include "textnorm/src/tn/shared/DigitWords.h"
#include "textnorm/src/tn/zh/Tables.h"

namespace txnorm {
namespace {

using Words = std::vector<std::string_view>;

TEST(MeasureUnitTables, SizesAndSharedRows) {
  EXPECT_EQ(TN_EN_MEASURE_UNITS().size(), 56u);
  EXPECT_EQ(TN_FR_MEASURE_UNITS().size(), 35u);
  EXPECT_EQ(TN_ZH_MEASURE_UNITS().size(), 34u);
  const auto& en = TN_EN_MEASURE_UNITS();
  for (const char* key : {"km/h", "kmh", "kph"}) {
    ASSERT_TRUE(en.contains(key)) << key;
    EXPECT_EQ(en.at(key).singular, "kilometer per hour");
    EXPECT_EQ(en.at(key).plural, "kilometers per hour");
  }
  EXPECT_EQ(en.at("ft").plural, "feet");
  EXPECT_EQ(en.at("\xC2\xB0" "K").plural, "kelvin");
  EXPECT_EQ(en.at("psi").singular, "p s i");
  EXPECT_EQ(en.at("mm\xC2\xB3").plural, "cubic millimeters");
  EXPECT_EQ(TN_FR_MEASURE_UNITS().at("%").plural, "pour cent");
  EXPECT_EQ(TN_FR_MEASURE_UNITS().at("\xC2\xB0" "C").singular, "degre celsius");
  EXPECT_EQ(TN_ZH_MEASURE_UNITS().at("km/h"), "gongli mei xiaoshi");
}

TEST(MeasureUnitTables, KeysAreExactAndLanguageSpecific) {
  // Only English has the degree letters without the sign, "kph", "kmh", yards,
  // gallons and data rates.
  for (const char* key : {"C", "F", "kph", "kmh", "yd", "gal", "mbps"}) {
    EXPECT_TRUE(TN_EN_MEASURE_UNITS().contains(key)) << key;
    EXPECT_FALSE(TN_FR_MEASURE_UNITS().contains(key)) << key;
    EXPECT_FALSE(TN_ZH_MEASURE_UNITS().contains(key)) << key;
  }
  // Another letter case is another key.
  for (const char* key : {"KM", "Kg", "ML", "hz"}) {
    EXPECT_FALSE(TN_EN_MEASURE_UNITS().contains(key)) << key;
    EXPECT_FALSE(TN_FR_MEASURE_UNITS().contains(key)) << key;
  }
  EXPECT_TRUE(TN_EN_MEASURE_UNITS().contains("l"));
  EXPECT_TRUE(TN_EN_MEASURE_UNITS().contains("L"));
}

TEST(WhitelistTables, SizesAndEdgeCases) {
  EXPECT_EQ(TN_DE_WHITELIST().size(), 25u);
  EXPECT_EQ(TN_EN_WHITELIST().size(), 41u);
  EXPECT_EQ(TN_ES_WHITELIST().size(), 43u);
  EXPECT_EQ(TN_FR_WHITELIST().size(), 23u);
  EXPECT_EQ(TN_HI_WHITELIST().size(), 21u);
  EXPECT_EQ(TN_JA_WHITELIST().size(), 19u);
  EXPECT_EQ(TN_ZH_WHITELIST().size(), 19u);
  EXPECT_EQ(TN_EN_WHITELIST().at("Dr."), "doctor");
  EXPECT_EQ(TN_EN_WHITELIST().at("vs"), "versus");
  EXPECT_EQ(TN_EN_WHITELIST().at("401(k)"), "four oh one k");
  EXPECT_EQ(TN_EN_WHITELIST().at("tv"), "TV");
  EXPECT_FALSE(TN_EN_WHITELIST().contains("TV"));
  EXPECT_FALSE(TN_EN_WHITELIST().contains("dr."));
  EXPECT_EQ(TN_FR_WHITELIST().at("No"), "numero");
  EXPECT_EQ(TN_FR_WHITELIST().at("no"), "numero");
  EXPECT_EQ(TN_FR_WHITELIST().at("M"), "monsieur");
  EXPECT_EQ(TN_FR_WHITELIST().at("c.-\xC3\xA0-d."), "c'est-a-dire");
  EXPECT_EQ(TN_DE_WHITELIST().at("GmbH"), "gesellschaft mit beschraenkter haftung");
  EXPECT_EQ(TN_ES_WHITELIST().at("S.A."), "sociedad anonima");
  EXPECT_EQ(TN_HI_WHITELIST().at("Rs"), "rupaye");
  EXPECT_EQ(TN_JA_WHITELIST().at("Inc."), "kabushiki gaisha");
  EXPECT_EQ(TN_ZH_WHITELIST().at("etc."), "deng deng");
}

TEST(DigitWords, ListsPerLanguage) {
  EXPECT_EQ(tn_digit_word_list(Language::de, "089-12 34"),
            (Words{"null", "acht", "neun", "eins", "zwei", "drei", "vier"}));
  EXPECT_EQ(tn_digit_word_list(Language::fr, "0,5"), (Words{"zero", "cinq"}));
  EXPECT_EQ(tn_digit_word_list(Language::ja, "47"), (Words{"yon", "nana"}));
  EXPECT_EQ(tn_digit_word_list(Language::ja, "\xEF\xBC\x99"), Words{});  // full-width nine
  EXPECT_EQ(tn_digit_word_list(Language::hi, "\xE0\xA5\xAC"), Words{});  // Devanagari six
  EXPECT_EQ(tn_digit_word_list(Language::hi, "6"), Words{"chhah"});
  EXPECT_EQ(tn_digit_word_list(Language::de, "5"), Words{"fuenf"});
  EXPECT_EQ(tn_digit_word_list(Language::es, "10"), (Words{"uno", "cero"}));
  EXPECT_EQ(tn_digit_word_list(Language::zh, "2024"), (Words{"er", "ling", "er", "si"}));
  EXPECT_EQ(tn_digit_word_list(Language::en, "no digits"), Words{});
  EXPECT_EQ(tn_digit_word(Language::en, U'7'), "seven");
  EXPECT_EQ(tn_digit_word(Language::en, U'/'), std::nullopt);  // just below "0"
  EXPECT_EQ(tn_digit_word(Language::en, U':'), std::nullopt);  // just above "9"
  EXPECT_EQ(tn_digit_word(Language::en, U'\uFF19'), std::nullopt);
}

TEST(DigitWords, EnglishPerCharacter) {
  Words four_two = tn_en_digit_words_per_char("4-2");
  EXPECT_EQ(four_two, (Words{"four", "", "two"}));
  std::string joined;
  for (std::size_t i = 0; i < four_two.size(); ++i) joined += (i ? " " : "") + std::string(four_two[i]);
  EXPECT_EQ(joined, "four  two");  // two spaces between
  EXPECT_EQ(tn_en_digit_words_per_char(""), Words{});
  // One entry per character, not per byte.
  EXPECT_EQ(tn_en_digit_words_per_char("\xC3\xA9" "1"), (Words{"", "one"}));
}

TEST(DigitWords, JoinedReadersUseTheTables) {
  EXPECT_EQ(en_digits_spoken("a1b2"), "one two");
  EXPECT_EQ(es_digits_spoken("07"), "cero siete");
  EXPECT_EQ(ja_digits_spoken("1-2 09"), "ichi ni zero kyuu");
  EXPECT_EQ(tn_spell_digits(Language::zh, "90"), "jiu ling");
}

}  // namespace
}  // namespace txnorm

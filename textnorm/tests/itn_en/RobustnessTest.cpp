// Word soups of the taggers' own vocabulary, mixed with letters whose
// lower-case form has another length, through every English entry point: the
// drivers must always give well-formed UTF-8 back.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "textnorm/src/itn/en/Date.h"
#include "textnorm/src/itn/en/Decimal.h"
#include "textnorm/src/itn/en/Electronic.h"
#include "textnorm/src/itn/en/Measure.h"
#include "textnorm/src/itn/en/Money.h"
#include "textnorm/src/itn/en/Telephone.h"
#include "textnorm/src/itn/en/Time.h"
#include "textnorm/src/itn/en/WordTable.h"
#include "textnorm/src/lib/ItnDrivers.h"
#include "textnorm/src/lib/Text.h"
#include "textnorm/tests/support/WordSoup.h"

namespace txnorm {
namespace {

const std::vector<std::string> kVocabulary = {
    "one", "two", "twenty", "nineteen", "eighty", "four", "hundred", "thousand", "million", "sextillion",
    "oh", "o", "a", "and", "minus", "negative", "point", "dollars", "dollar", "cents", "cent", "won", "yen",
    "yuan", "at", "dot", "dash", "slash", "colon", "underscore", "w", "h", "t", "p", "s", "x", "b", "c",
    "quarter", "half", "past", "to", "o'clock", "p", "m", "gmt", "est", "in", "the", "morning", "of",
    "may", "june", "fifth", "first", "twenty", "thirds", "half", "per", "square", "cubic", "meters",
    "kilograms", "force", "miles", "hour", "degrees", "celsius", "double", "triple", "plus", "ssn", "is",
    "doctor", "mister", "for", "example", "r", "question", "mark", "period", "b", "a", "d", "eighties",
    "ÉST", "İ", "\u212A", "ß", "Σ", "一", "\u00A0", "five.", "twelve,", "?", "Twelve", "PM", "A", "M",
};

bool fuzz_ok(const std::string& out) { return is_valid_utf8(out); }

TEST(EnglishRobustness, WordSoupsStayWellFormed) {
  test::WordSoup soup(kVocabulary, 12, 20261217);
  for (int round = 0; round < 1500; ++round) {
    const std::string text = soup.next();
    SCOPED_TRACE(text);
    ASSERT_TRUE(fuzz_ok(itn_by_language(text, "en", kDefaultMaxSpan)));
    ASSERT_TRUE(fuzz_ok(itn_en(text, 16, true, true)));
    ASSERT_TRUE(fuzz_ok(itn_cascade_en(text, false)));
    for (auto tagger : {itn_en_date_tag, itn_en_time_tag, itn_en_money_tag, itn_en_measure_tag,
                        itn_en_decimal_tag, itn_en_electronic_tag, itn_en_telephone_tag, itn_en_word_tag}) {
      auto answer = tagger(text);
      ASSERT_TRUE(!answer || fuzz_ok(*answer));
    }
  }
}

// Letters whose lower-case form is longer or shorter than the letter: the
// written zone and period keep whole characters.
TEST(EnglishRobustness, CaseChangesOfOtherLengths) {
  EXPECT_EQ(itn_en_time_tag("seven thirty \u212A p m"), std::nullopt);
  // "İ" lower-cases to three bytes: the period and zone are then written in
  // their lower-case forms rather than cut from the span at shifted bytes.
  EXPECT_EQ(itn_en_time_tag("İ ten to seven P M EST"), "İ 06:50 p.m. est");
  EXPECT_EQ(itn_en_time_tag("seven thirty ÉST"), std::nullopt);
  auto money = itn_en_money_tag("five m\u0130llion dollars");
  EXPECT_TRUE(!money || is_valid_utf8(*money));
  EXPECT_EQ(itn_en_decimal_tag("one point five M\u0130LLION"), std::nullopt);
}

}  // namespace
}  // namespace txnorm

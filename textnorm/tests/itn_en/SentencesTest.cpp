// Whole sentences through the English drivers with the installed English
// rules: the span search picks the right tagger for each part of a sentence.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textnorm/src/custom_rules/CustomRules.h"
#include "textnorm/src/lib/ItnDrivers.h"

namespace txnorm {
namespace {

struct Sentence {
  std::string spoken;
  std::string written;
};

class EnglishSentences : public ::testing::Test {
 protected:
  void SetUp() override { custom_rules_clear(); }
  void TearDown() override { custom_rules_clear(); }
};

TEST_F(EnglishSentences, SpanSearchWritesEachClass) {
  const std::vector<Sentence> cases = {
      {"I paid twenty three dollars at seven thirty pm", "I paid $23 at 07:30 p.m."},
      {"the meeting is on may fifth twenty twenty four at half past seven in the evening",
       "the meeting is on may 5 2024 at 07:30 p.m."},
      {"it costs twenty five dollars and fifty cents", "it costs $25.50"},
      {"we drove sixty miles per hour for two hours", "we drove 60 mph for 2 h"},
      {"the temperature was minus five degrees celsius", "the temperature was -5 \u00B0C"},
      {"he was born in nineteen eighty four", "he was born in 1984"},
      {"add one half cup of sugar", "add 1/2 cup of sugar"},
      {"she finished in twenty first place", "she finished in 21st place"},
      {"pi is three point one four one five", "pi is 3.1415"},
      {"the company earned one point five billion dollars last year", "the company earned $1.5 billion last year"},
      {"it happened in the first quarter of twenty twenty three", "it happened in the Q1 2023"},
      {"the eighties were great", "the 80s were great"},
      {"wake me up at quarter to seven", "wake me up at 06:45"},
      {"prices rose by five percent", "prices rose by 5 %"},
      {"my email is john at example dot com", "my email is john@example.com"},
      {"please visit example dot com today", "please visit example.com today"},
      {"I bought three apples and twelve oranges", "I bought 3 apples and 12 oranges"},
      {"the score was twelve and thirteen", "the score was 12 and 13"},
      {"we need one hundred and five chairs", "we need 105 chairs"},
      {"is that right question mark", "is that right ?"},
      {"  lots   of   space  ", "lots of space"},
      {"", ""},
  };
  for (const Sentence& c : cases) {
    EXPECT_EQ(itn_by_language(c.spoken, "en", kDefaultMaxSpan), c.written) << c.spoken;
  }
}

TEST_F(EnglishSentences, OptionsOfTheSpanSearch) {
  // Five or more number words are not one cardinal without the sequence option.
  EXPECT_EQ(itn_en("we need four hundred and fifty two chairs", 16, false, false),
            "we need 450 2 chairs");
  EXPECT_EQ(itn_en("we need four hundred and fifty two chairs", 16, true, false), "we need 452 chairs");
  EXPECT_EQ(itn_en("he was born in nineteen eighty four", 16, true, false), "he was born in 1984");
  EXPECT_EQ(itn_en("wait a second", 16, false, true), "wait a second");
  EXPECT_EQ(itn_en("wait a second", 16, false, false), "wait a 2nd");
}

TEST_F(EnglishSentences, CustomRulesComeFirst) {
  custom_rule_add("twenty three dollars", "twenty-three bucks");
  EXPECT_EQ(itn_by_language("I paid twenty three dollars", "en", kDefaultMaxSpan), "I paid twenty-three bucks");
}

TEST_F(EnglishSentences, WholeTextCascadeAndLightPass) {
  const std::vector<Sentence> whole = {
      {"five five five one two three four", "555-1234"},
      {"my SSN is one two three four five six seven eight nine", "my SSN is 123-45-6789"},
      {"g t x ten eighty", "GTX 1080"},
      {"b two", "b2"},
      {"twenty three,", "23 ,"},
      {" seven thirty p m ", "07:30 p.m."},
      {"one nine two dot one six eight dot zero dot one", "192.168.0.1"},
      {"nothing to change here", "nothing to change here"},
  };
  for (const Sentence& c : whole) EXPECT_EQ(itn_cascade_en(c.spoken, false), c.written) << c.spoken;
  EXPECT_EQ(itn_cascade_en("second", true), "second");
  EXPECT_EQ(itn_cascade_en("second", false), "2nd");

  ItnOptions sequence;
  sequence.sequence_numbers = true;
  EXPECT_EQ(itn_light("nineteen eighty four", sequence), "1984");
  EXPECT_EQ(itn_light("nineteen eighty four", ItnOptions{}), "1984");
  EXPECT_EQ(itn_light("b two", sequence), "b2");
}

}  // namespace
}  // namespace txnorm

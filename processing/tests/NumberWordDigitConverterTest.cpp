#include "processing/NumberWordDigitConverter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorel {
namespace {

struct Case {
  const char* input;
  const char* expected;
  std::vector<std::string> protectedTerms = {};
};

void runCases(const std::vector<Case>& cases) {
  for (const auto& c : cases)
    EXPECT_EQ(NumberWordDigitConverter::convert(c.input, c.protectedTerms), c.expected) << "input: " << c.input;
}

TEST(NumberWordDigitConverter, GeneralPath) {
  runCases({
      {"I have twenty five apples", "I have 25 apples"},
      {"I have five apples", "I have five apples"},
      {"zero", "zero"},
      {"ten", "10"},
      {"Twenty Five", "25"},
      {"one hundred", "100"},
      {"twenty five hundred", "2500"},
      {"twenty thousand", "20,000"},
      {"five million", "5 million"},
      {"three hundred billion", "300 billion"},
      {"one million two hundred thousand", "1,200,000"},
      {"one hundred and five", "105"},
      {"two thousand twelve", "2012"},
      {"five hundred thousand", "500,000"},
      {"twenty-five", "25"},
      {"twenty, five", "20, five"},
      {"twenty\nfive", "20\nfive"},
      {"nine one one", "911"},
      {"one oh one", "101"},
      {"zero zero seven", "007"},
      {"four oh five", "405"},
      {"twenty one twenty two twenty three", "21, 22, 23"},
      {"twenty one twenty two", "twenty one twenty two"},
      {"twenty one twenty two and twenty three", "21, 22 and 23"},
      {"five hundred six hundred", "five hundred six hundred"},
      {"five hundred six hundred seven hundred", "500, 600, 700"},
      {"two thousand five hundred thousand", "two thousand five hundred thousand"},
      {"twenty five-year-old", "twenty five-year-old"},
      {"one two five-star", "12 five-star"},
      {"two thirds", "two thirds"},
      {"the nineteen eighties", "the nineteen eighties"},
      {"three point", "three point"},
      {"twenty first", "twenty first"},
      {"nineteen ninety five", "nineteen ninety five"},
      {"in nineteen ninety five", "in 1995"},
      {"since twenty twenty", "since 2020"},
      {"in twenty twenty four days", "in twenty twenty four days"},
      {"three thirty", "three thirty"},
      {"three thirty PM", "3:30 PM"},
      {"three oh five EST", "3:05 EST"},
      {"three thirty pm", "three thirty pm"},
      {"at three thirty", "at three thirty"},
      {"thousand five", "thousand five"},
      {"twenty five apples and thirty", "25 apples and 30"},
      {"fifty", "50"},
  });
}

TEST(NumberWordDigitConverter, TextWithoutNumberWordsIsIdentical) {
  runCases({
      {"", ""},
      {"Hello,\tworld!\n\n  Line two; (brackets) — dash… \"quotes\"", "Hello,\tworld!\n\n  Line two; (brackets) — dash… \"quotes\""},
      {"don't stop 'til it's done", "don't stop 'til it's done"},
      {"café\r\nnaïve ", "café\r\nnaïve "},
  });
}

TEST(NumberWordDigitConverter, ProtectedTerms) {
  runCases({
      {"I like Twenty One Pilots", "I like Twenty One Pilots", {"Twenty One Pilots"}},
      {"I like twenty one pilots", "I like 21 pilots", {"Twenty One Pilots"}},
      {"I like Twenty One Pilots", "I like Twenty One Pilots", {"twenty one pilots"}},
      {"I like twenty one pilots", "I like twenty one pilots", {"twenty one pilots"}},
      {"a catch twenty two hundred", "a catch twenty two hundred", {"catch twenty two"}},
      {"twenty two by four", "twenty two by four", {"two by four"}},
      {"twenty one pilots", "21 pilots", {"twenty-one pilots"}},
      {"twenty  one pilots", "twenty  one pilots", {"twenty one pilots"}},
      {"twenty\none pilots", "20\none pilots", {"twenty one pilots"}},
      {"twenty one", "21", {"Area 51", "iPhone"}},
      {"one two three four five six seven eight nine", "123456789",
       {"one two three four five six seven eight nine"}},
      {"twenty one pilots", "21 pilots", {}},
      // The longer term that shares the first word is tried first.
      {"twenty one pilots fly", "twenty one pilots fly", {"twenty one", "twenty one pilots fly"}},
  });
}

TEST(NumberWordDigitConverter, DatesYearsAndDecimals) {
  runCases({
      {"12 slash 25 slash 2024", "12/25/2024"},
      {"05 slash 07 slash 24", "5/7/24"},
      {"13 slash 25 slash 2024", "13 slash 25 slash 2024"},
      {"12 slash 25", "12 slash 25"},
      {"the twenty first of March", "the 21st of March"},
      {"the fifth of November", "the 5th of November"},
      {"the eleventh of June", "the 11th of June"},
      {"the first of may", "the first of may"},
      {"the twenty second of may", "the twenty second of may"},
      {"May nineteen ninety", "May 1990"},
      {"may nineteen ninety", "may nineteen ninety"},
      {"May twenty twenty four", "May 2024"},
      {"May fifth", "May 5"},
      {"May twenty first", "May 21"},
      {"May fifth, nineteen ninety", "May 5, 1990"},
      {"May fifth, twenty twenty four", "May 5, 2024"},
      {"March fourth twenty twenty", "March 4, 2020"},
      {"June third 1999", "June 3, 1999"},
      {"June third 3000", "June 3 3000"},
      {"May of nineteen ninety", "May of 1990"},
      {"may of nineteen ninety", "may of nineteen ninety"},
      {"three point one four", "3.14"},
      {"zero point five", "0.5"},
      {"version two point oh", "version 2.0"},
      {"one nine two dot one six eight dot one dot one", "192.168.1.1"},
      {"twenty five point five", "25.5"},
      {"one oh one point five", "101.5"},
      {"three point apples", "three point apples"},
      {"a hundred and fifty", "150"},
      {"a hundred twenty", "120"},
      {"a hundred thousand", "100,000"},
      {"a hundred and five", "105"},
      {"a hundred", "a hundred"},
      {"a thousand", "a thousand"},
      {"a million dollars", "a million dollars"},
  });
}

TEST(NumberWordDigitConverter, RunContext) {
  runCases({
      {"ten past five", "ten past five"},
      {"ten to five", "ten to five"},
      {"quarter to three", "quarter to three"},
      {"half past two", "half past two"},
      {"twenty five to four", "twenty five to four"},
      {"from five to ten", "from 5 to 10"},
      {"at ten to five", "at ten to five"},
      {"ten past five dollars", "10 past 5 dollars"},
      {"three thirty p.m.", "3:30 p.m."},
      {"two to three million", "two to three million"},
      {"two or three million", "two or three million"},
      {"between two and three million", "between two and three million"},
      {"between two million and three million", "between 2 million and 3 million"},
  });
}

TEST(NumberWordDigitConverter, FinalPassForSingleDigits) {
  runCases({
      {"five percent", "5 percent"},
      {"three PM", "3 PM"},
      {"three pm", "three pm"},
      {"three p.m.", "three p.m."},
      {"five\npercent", "five\npercent"},
      {"five to 10", "5 to 10"},
      {"one to 10", "1 to 10"},
      {"10 or six", "10 or 6"},
      {"10 or one", "10 or one"},
      {"two plus two equals 4", "2 plus 2 equals 4"},
      {"one to five", "one to five"},
      {"between five and 10", "between 5 and 10"},
      {"between 10 and five", "between 10 and 5"},
      {"five out of 10", "5 out of 10"},
      {"8 out of nine", "8 out of 9"},
      {"five, to 10", "five, to 10"},
      {"five to 10", "five to 10", {"five to"}},
      {"twenty one twenty two to 10", "twenty one twenty two to 10"},
      {"five", "five"},
  });
}

}  // namespace
}  // namespace zorel

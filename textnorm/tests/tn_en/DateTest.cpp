#include <gtest/gtest.h>

#include "textnorm/src/tn/en/Date.h"
#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

TEST(EnglishDateParts, YearWords) {
  struct Row {
    std::uint32_t year;
    const char* words;
  };
  for (const Row& r : std::initializer_list<Row>{{0, "zero"},
                                                 {7, "seven"},
                                                 {500, "five hundred"},
                                                 {866, "eight sixty six"},
                                                 {805, "eight oh five"},
                                                 {1000, "one thousand"},
                                                 {1066, "ten sixty six"},
                                                 {1900, "nineteen hundred"},
                                                 {1905, "nineteen oh five"},
                                                 {1984, "nineteen eighty four"},
                                                 {2000, "two thousand"},
                                                 {2005, "two thousand five"},
                                                 {2010, "twenty ten"},
                                                 {2024, "twenty twenty four"},
                                                 {2100, "twenty one hundred"},
                                                 {2105, "twenty one oh five"}}) {
    EXPECT_EQ(en_year_words(r.year), r.words) << r.year;
  }
}

TEST(EnglishDateParts, DaysMonthsAndDecades) {
  EXPECT_EQ(en_day_number("5th"), 5u);
  EXPECT_EQ(en_day_number("1th"), 1u);
  EXPECT_EQ(en_day_number(" 31 "), 31u);
  EXPECT_EQ(en_day_number("32"), std::nullopt);
  EXPECT_EQ(en_day_number("0"), std::nullopt);
  EXPECT_EQ(en_day_number("th"), std::nullopt);
  EXPECT_EQ(en_day_ordinal(31), "thirty first");
  EXPECT_EQ(en_day_ordinal(0), "zeroth");
  EXPECT_EQ(en_month_name("Sept."), "september");
  EXPECT_EQ(en_month_name("MAY"), "may");
  EXPECT_EQ(en_month_name("Ma"), std::nullopt);
  EXPECT_EQ(en_short_year_words("05"), "zero five");
  EXPECT_EQ(en_short_year_words("20"), "twenty");
  EXPECT_EQ(en_short_year_words("2005"), "two thousand five");
  EXPECT_EQ(en_short_year_words("205"), std::nullopt);
  EXPECT_EQ(en_decade_plural("eighty"), "eighties");
  EXPECT_EQ(en_decade_plural("five"), std::nullopt);
}

TEST(EnglishDateRule, DecadesAndTextualDates) {
  test::expect_cases(tn_en_date_expand, std::vector<Case>{
      {"1980s", "nineteen eighties"},
      {"1980 s", "nineteen eighties"},
      {"1900s", "nineteen hundreds"},
      {"2000s", "two thousands"},
      {"2010s", "twenty tens"},
      {"'80s", "eighties"},
      {"10s", "tens"},
      {"00s", kNone},
      {"1985s", kNone},
      {"'s", kNone},
      {"January 5, 2020", "january fifth, twenty twenty"},
      {"Jan. 5th", "january fifth"},
      {"5 January 2020", "the fifth of january twenty twenty"},
      {"5-Jan-2020", "the fifth of january twenty twenty"},
      {"Sept 31", "september thirty first"},
      {"the 5 January", "the fifth of january"},
      {"5 January", "the fifth of january"},
      {"January", kNone},
      {"January 32", kNone},
      {"January 5 20", kNone},  // a third word must be a four-digit year
  });
}

TEST(EnglishDateRule, NumericDates) {
  test::expect_cases(tn_en_date_expand, std::vector<Case>{
      {"1/5/2020", "january fifth twenty twenty"},
      {"12.31.99", "december thirty first ninety nine"},
      {"13/01/2020", "the thirteenth of january twenty twenty"},
      {"31/12/2020", "the thirty first of december twenty twenty"},
      {"12/13/2020", "december thirteenth twenty twenty"},
      {"2/30/2021", "february thirtieth twenty twenty one"},
      {"2020-01-05", "january fifth twenty twenty"},
      {"Jan/5/20", "january fifth twenty"},
      {"1/5/20", "january fifth twenty"},
      {"1/5/05", "january fifth zero five"},
      {"1/5/2005", "january fifth two thousand five"},
      {"13/13/2020", kNone},
      {"0/5/2020", kNone},
      {"1/2/3/4", kNone},
      {"2020-13-05", kNone},
  });
}

TEST(EnglishDateRule, QuartersErasAndYears) {
  test::expect_cases(tn_en_date_expand, std::vector<Case>{
      {"3Q 2020", "the third quarter of twenty twenty"},
      {"1Q20", "the first quarter of twenty"},
      {"Q3 2020", kNone},
      {"5Q 2020", kNone},
      {"500 BC", "five hundred BC"},
      {"44 b.c.", "forty four BC"},
      {"1066 AD", "ten sixty six AD"},
      {"1984", "nineteen eighty four"},
      {"2024", "twenty twenty four"},
      {"1900", kNone},
      {"2000", kNone},
      {"2100", kNone},
      {"999", kNone},
      {"", kNone},
  });
}

}  // namespace
}  // namespace txnorm

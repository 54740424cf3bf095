#include "textnorm/src/itn/en/Date.h"

#include <gtest/gtest.h>

#include <vector>

#include "textnorm/src/itn/en/EnText.h"
#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

TEST(EnglishDateTag, QuartersErasAndDecades) {
  test::expect_cases(itn_en_date_tag, std::vector<Case>{
      {"first quarter of twenty twenty four", "Q1 2024"},
      {"fourth quarter of nineteen ninety nine", "Q4 1999"},
      {"second quarter of apples", kNone},
      {"five hundred b c", "500BC"},
      {"nineteen eighty four a d", "1984AD"},
      {"forty four bc", "44BC"},
      {"twenty twenty a d", "2020AD"},
      {"four forty b c", "440BC"},
      {"twelve ad", "12AD"},
      {"apples b c", kNone},
      {"eighties", "80s"},
      {"nineteen eighties", "1980s"},
      {"twenty one twenties", "2120s"},
      {"the eighties", kNone},
  });
}

TEST(EnglishDateTag, DaysAndMonths) {
  test::expect_cases(itn_en_date_tag, std::vector<Case>{
      {"the fifth of may", "5 may"},
      {"the fifth of May twenty twenty four", "5 May 2024"},
      {"the twenty first of june", "21 june"},
      {"the fifth of apples", kNone},
      {"june nineteen eighty four", "june 1984"},
      {"May fifth", "May 5"},
      {"may fifth twenty twenty four", "may 5 2024"},
      {"July twenty first", "July 21"},
      {"march twenty first nineteen ninety nine", "march 21 1999"},
      {"may five", "may 5"},
      {"may five twenty twenty", "may 5 2020"},
      {"may thirty two", kNone},
      {"may", kNone},
      {"mayday five", kNone},
  });
}

TEST(EnglishDateTag, BareYears) {
  test::expect_cases(itn_en_date_tag, std::vector<Case>{
      {"nineteen eighty four", "1984"},
      {"twenty ten", "2010"},
      {"twenty twenty", kNone},
      {"twenty twenty four", "2024"},
      {"two thousand and five", "2005"},
      {"two thousand", "2000"},
      {"one thousand nine hundred", "1900"},
      {"nineteen oh five", "1905"},
      {"eleven fifteen", "1115"},
      {"nineteen hundred and five", "1905"},
      {"twelve and thirteen", kNone},
      {"five", kNone},
      {"seven eleven", kNone},
      {"", kNone},
  });
}

TEST(EnglishDateYearParse, SpokenYears) {
  auto year = [](std::string_view text) -> std::optional<std::string> {
    auto value = itn_en_date_year_parse(text);
    if (!value) return std::nullopt;
    return en::to_decimal(*value);
  };
  test::expect_cases(year, std::vector<Case>{
      {"two thousand", "2000"},
      {"two thousand and and five", "2005"},
      {"two thousand twelve", "2012"},
      {"two thousand apples", kNone},
      {"one thousand", "1000"},
      {"one thousand and one", "1001"},
      {"nineteen oh five", "1905"},
      {"nineteen o five", "1905"},
      {"nineteen oh apples", kNone},
      {"nineteen eighty four", "1984"},
      {"twenty twenty", "2020"},
      {"fifteen hundred", "1500"},
      {"ninety nine", kNone},
      {"nine thousand nine hundred ninety nine", "9999"},
      {"ten thousand", kNone},
      {"", kNone},
  });
  EXPECT_TRUE(itn_en_date_is_month("september"));
  EXPECT_FALSE(itn_en_date_is_month("sept"));
  EXPECT_FALSE(itn_en_date_is_month("September"));
}

}  // namespace
}  // namespace txnorm

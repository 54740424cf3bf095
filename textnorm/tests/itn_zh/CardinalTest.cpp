#include "textnorm/src/itn/zh/Cardinal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace txnorm {
namespace {

TEST(ZhCardinalValue, ReadsEverydayAndFormalNumerals) {
  struct Case {
    const char* text;
    std::int64_t value;
  };
  const Case cases[] = {
      {"零", 0},
      {"〇", 0},
      {"十", 10},
      {"十一", 11},
      {"一十一", 11},
      {"二十", 20},
      {"一百零五", 105},
      {"一千零五", 1005},
      {"一千零五十", 1050},
      {"一百一", 101},
      {"零五", 5},
      {"两千", 2000},
      {"壹佰零伍", 105},
      {"贰仟叁佰肆拾伍", 2345},
      {"萬一", 10001},
      {"万一", 10001},
      {"一万", 10000},
      {"一万二", 10002},
      {"十万", 100000},
      {"五百十", 510},
      {"一千两百", 1200},
      {"三亿零五", 300000005},
      {"一万亿", 1000000000000},
      {"三千万", 30000000},
      {"亿五", 100000005},
      {"两亿三万四", 200030004},
      {"九千九百九十九万九千九百九十九亿九千九百九十九万九千九百九十九", 9999999999999999},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(itn_zh_cardinal_value(c.text), std::optional<std::int64_t>(c.value)) << c.text;
  }
}

TEST(ZhCardinalValue, RejectsTextOutsideTheGrammar) {
  const char* cases[] = {
      "",
      "万",
      "亿",
      "万亿",
      "一二三",  // two digits in a row
      "三a",
      "3",
      "三百 五",
      "千千",
      "一亿二亿",
  };
  for (const char* text : cases) EXPECT_EQ(itn_zh_cardinal_value(text), std::nullopt) << text;
  EXPECT_EQ(itn_zh_cardinal_digits("一二"), std::nullopt);
  EXPECT_EQ(itn_zh_cardinal_digits("一万二"), "10002");
}

TEST(ZhSmallValue, BelowTenThousand) {
  EXPECT_EQ(itn_zh_small_value(U""), std::nullopt);
  EXPECT_EQ(itn_zh_small_value(U"零"), 0);
  EXPECT_EQ(itn_zh_small_value(U"九千九百九十九"), 9999);
  EXPECT_EQ(itn_zh_small_value(U"一万"), std::nullopt);
  EXPECT_EQ(itn_zh_small_value(U"三四百"), std::nullopt);
}

TEST(ZhGroupThousands, CommasBetweenGroupsOfThree) {
  struct Case {
    std::int64_t value;
    const char* text;
  };
  const Case cases[] = {
      {0, "0"}, {5, "5"}, {999, "999"}, {1000, "1,000"}, {1000000, "1,000,000"},
      {1234567, "1,234,567"}, {-5, "-5"}, {-1234, "-1,234"},
  };
  for (const Case& c : cases) EXPECT_EQ(itn_group_thousands(c.value), c.text) << c.value;
}

TEST(ZhNumeralRun, KeepsAFinalScaleAfterItsCount) {
  struct Case {
    const char* run;
    std::optional<std::string> written;
  };
  const Case cases[] = {
      {"三亿", "3亿"},
      {"一千二百亿", "1,200亿"},
      {"三亿零", "3亿"},
      {"三万", "3万"},
      {"十二万", "12万"},
      {"十二萬零", "12萬"},
      {"三万五千", "35,000"},
      {"一万零五", "10,005"},
      {"三亿零五", "300,000,005"},
      {"三亿五千万", "350,000,000"},
      {"两亿三万四", "200,030,004"},
      {"一千二百三十四", "1,234"},
      {"一万亿", std::nullopt},  // a 万 before 亿
      {"万", std::nullopt},
      {"一二", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(itn_zh_numeral_run(c.run), c.written) << c.run;
}

TEST(ZhOrdinalNumber, PlainDigits) {
  struct Case {
    const char* run;
    std::optional<std::string> written;
  };
  const Case cases[] = {
      {"三", "3"},           {"一千", "1000"},      {"三万", "3万"},   {"万", "1万"},
      {"三万五千", "35000"}, {"三亿零五", "300000005"}, {"一二", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(itn_zh_ordinal_number(c.run), c.written) << c.run;
}

TEST(ZhCardinalTag, RewritesEveryConvertibleRun) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"我有三万块钱", "我有3万块钱"},
      {"一千二百三十四", "1,234"},
      {"三万五千", "35,000"},
      {"一万亿", "一万亿"},
      {"十二个", "12个"},
      {"第一", "第1"},
      {"一二三", "一二三"},
      {"hello", "hello"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(itn_zh_cardinal_tag(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace txnorm

#include "textnorm/src/itn/ja/Cardinal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace txnorm {
namespace {

TEST(JaCardinalValue, ReadsKanjiNumbers) {
  struct Case {
    const char* text;
    std::int64_t value;
  };
  const Case cases[] = {
      {"三百", 300},
      {"千", 1000},
      {"一千", 1000},
      {"十一", 11},
      {"二十", 20},
      {"十", 10},
      {"三十", 30},
      {"千二", 1002},
      {"二千三百四十五", 2345},
      {"零", 0},
      {"〇", 0},
      {"零百", 0},
      {"一億", 100000000},
      {"一兆二億", 1000200000000},
      {"兆", 1000000000000},
      {"万", 10000},
      {"二十万", 200000},
      {"一万二千三百四十五", 12345},
      {"三億五千万", 350000000},
      {"九千九百九十九兆九千九百九十九億九千九百九十九万九千九百九十九", 9999999999999999},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(itn_ja_cardinal_value(c.text), std::optional<std::int64_t>(c.value)) << c.text;
  }
}

TEST(JaCardinalValue, RejectsTextOutsideTheGrammar) {
  const char* cases[] = {
      "",
      "一二",          // two bare digits
      "二〇二四",      // a year read digit by digit
      "一九八四",
      "百千",          // places out of order
      "三百三百",      // two characters left after the last place
      "万億",          // scales out of order
      "一万万",
      "20",            // Western digits are no numerals
      "２０",
      "三つ",          // a kana reading
      "壱",            // a formal numeral
      "三 百",
  };
  for (const char* text : cases) EXPECT_EQ(itn_ja_cardinal_value(text), std::nullopt) << text;
}

TEST(JaCardinalGroup, StaysBelowTenThousand) {
  EXPECT_EQ(itn_ja_cardinal_group(U"九千九百九十九"), 9999);
  EXPECT_EQ(itn_ja_cardinal_group(U""), std::nullopt);
  EXPECT_EQ(itn_ja_cardinal_group(U"一万"), std::nullopt);
  EXPECT_EQ(itn_ja_cardinal_group(U"二三千"), std::nullopt);  // 千 at position two
  EXPECT_EQ(itn_ja_cardinal_group(U"百二"), 102);
}

TEST(JaCardinalFormat, GroupsByThree) {
  struct Case {
    std::int64_t value;
    const char* text;
  };
  const Case cases[] = {
      {0, "0"},
      {7, "7"},
      {999, "999"},
      {1000, "1,000"},
      {1005, "1,005"},
      {12345, "12,345"},
      {1000000000000, "1,000,000,000,000"},
      {-1234, "-1,234"},
      {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"},
  };
  for (const Case& c : cases) EXPECT_EQ(itn_ja_cardinal_format(c.value), c.text) << c.value;
}

TEST(JaCardinalTag, RewritesEveryParsableRun) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"三百", "300"},
      {"千", "1,000"},
      {"一億", "100,000,000"},
      {"一兆二億", "1,000,200,000,000"},
      {"兆", "1,000,000,000,000"},
      {"零", "0"},
      {"一九八四", "一九八四"},
      {"三百三百", "三百三百"},
      {"今日は二十人", "今日は20人"},
      {"二十人と三百冊", "20人と300冊"},
      {"20人", "20人"},
      {"統一", "統1"},
      {"一緒", "1緒"},
      {"こんにちは", "こんにちは"},
      {"", ""},
      {"一二と三", "一二と3"},
  };
  for (const Case& c : cases) EXPECT_EQ(itn_ja_cardinal_tag(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace txnorm

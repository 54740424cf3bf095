#include "textnorm/src/itn/ja/Date.h"

#include <gtest/gtest.h>

namespace txnorm {
namespace {

TEST(JaDateTag, WritesDateUnitsWeekdaysAndRanges) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"二千二十四年三月五日火曜日", "2024年3月5日(火)"},
      {"三月五日", "3月5日"},
      {"十二月三十一日", "12月31日"},
      {"二十一世紀", "21世紀"},
      {"九十年代", "90年代"},
      {"金曜日", "(金)"},
      {"日曜日", "(日)"},
      {"月曜日から水曜日", "(月)から(水)"},
      {"三から五日", "3〜5日"},
      {"四から六月", "4〜6月"},
      {"八十から九十年代", "80〜90年代"},
      {"三日から五日", "3日から5日"},
      {"三から五", "三から五"},
      {"一二から五日", "一二から5日"},  // a side that does not parse keeps から
      {"二〇二四年", "二〇二四年"},
      {"毎日", "毎日"},
      {"今日", "今日"},
      {"一万年", "10000年"},  // plain digits, no separators
      {"（日）", "（日）"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(itn_ja_date_tag(c.in), c.out) << c.in;
}

TEST(JaNumberBeforeMarker, RewritesOnlyTheRunRightBeforeEachMarker) {
  EXPECT_EQ(itn_ja_number_before_marker("三個と四個", "個"), "3個と4個");
  EXPECT_EQ(itn_ja_number_before_marker("一二個", "個"), "一二個");
  EXPECT_EQ(itn_ja_number_before_marker("個", "個"), "個");
  EXPECT_EQ(itn_ja_number_before_marker("三 個", "個"), "三 個");
  EXPECT_EQ(itn_ja_number_before_marker("三個の後の五", "個"), "3個の後の五");
}

}  // namespace
}  // namespace txnorm

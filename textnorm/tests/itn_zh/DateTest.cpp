#include "textnorm/src/itn/zh/Date.h"

#include <gtest/gtest.h>

namespace txnorm {
namespace {

TEST(ZhDateTag, WritesYearsMonthsAndDays) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"二〇二四年", "2024年"},
      {"二零二四年", "2024年"},
      {"贰零贰肆年", "2024年"},
      {"两千年", "两千年"},  // 千 is no digit character: left for the later passes
      // Digits right after a place character end a number said with units,
      // which is valued whole rather than cut after its place character.
      {"二十四年", "24年"},
      {"两千零二十四年", "2024年"},
      {"三十一二年", "三十一二年"},
      {"十二月二十五日", "12月25日"},
      {"五月", "5月"},
      {"三十一日", "31日"},
      {"纪元前五百年", "公元前五百年"},
      {"纪元二〇二四年", "公元2024年"},
      {"公元二〇二四年十二月五日", "公元2024年12月5日"},
      {"今年", "今年"},
      {"明日", "明日"},
      {"五号", "五号"},
      {"一二月", "一二月"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(itn_zh_date_tag(c.in), c.out) << c.in;
}

TEST(ZhNumberBeforeMarker, RewritesOnlyTheRunRightBeforeEachMarker) {
  EXPECT_EQ(itn_zh_number_before_marker("三个和四个", "个"), "3个和4个");
  EXPECT_EQ(itn_zh_number_before_marker("一二个", "个"), "一二个");
  EXPECT_EQ(itn_zh_number_before_marker("个", "个"), "个");
}

}  // namespace
}  // namespace txnorm

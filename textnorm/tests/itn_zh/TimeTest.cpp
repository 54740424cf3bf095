#include "textnorm/src/itn/zh/Time.h"

#include <gtest/gtest.h>

namespace txnorm {
namespace {

TEST(ZhTimeTag, WritesClockTimesAndDurations) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"三点", "3点"},
      {"下午三点", "下午3点"},
      {"三点钟", "3点钟"},
      {"十二點", "12点"},
      {"三点半", "3点半"},
      {"三点一刻", "3点1刻"},
      {"三点十五分", "03:15"},
      {"十二点三十分十秒", "12:30:10"},
      {"三点零五分", "03:05"},
      {"三点十五", "3点十五"},
      {"三点一四", "三点一四"},
      {"二十分钟", "20分钟"},
      {"三十秒钟", "30秒钟"},
      {"分钟", "分钟"},
      {"点心", "点心"},
      {"二十五点七十分", "25:70"},
      {"一二点", "一二点"},
      {"三点和四点半", "3点和4点半"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(itn_zh_time_tag(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace txnorm

// Whole Chinese sentences through the spoken-to-written driver: each pass of
// the chain takes its share and leaves the rest to the later ones.
#include <gtest/gtest.h>

#include "textnorm/src/lib/ItnDrivers.h"

namespace txnorm {
namespace {

TEST(ZhPipeline, WholeSentences) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"  一千二百三十四  ", "1,234"},
      {"我在二〇二四年十二月五日下午三点半花了三百元买了三分之二的股份",
       "我在2024年12月5日下午3点半花了¥300买了2/3的股份"},
      {"第一名的首席执行官有一万二千三百四十五美元", "第1名的CEO有US$12345"},
      {"温度是负三点五度，还有十二点三十分的会议", "温度是-3.5度，还有12:30的会议"},
      {"他有三万块钱和两千个苹果", "他有3万块钱和2,000个苹果"},
      {"三点十五", "3点15"},
      {"百分之五十的人等了二十分钟", "50/100的人等了20分钟"},
      {"纪元前五百年", "公元前500年"},
      {"他二十四年前来过", "他24年前来过"},
      {"今天天气很好", "今天天气很好"},
  };
  for (const Case& c : cases) EXPECT_EQ(itn_by_language(c.in, "zh", kDefaultMaxSpan), c.out) << c.in;
}

}  // namespace
}  // namespace txnorm

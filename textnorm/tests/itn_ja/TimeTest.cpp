#include "textnorm/src/itn/ja/Time.h"

#include <gtest/gtest.h>

namespace txnorm {
namespace {

TEST(JaTimeTag, WritesHoursAndMinutes) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"三時十五分", "3時15分"},
      {"十二時三十分に会議", "12時30分に会議"},
      {"午後二時に", "午後2時に"},
      {"零時", "0時"},
      {"零分", "0分"},
      {"三分の一", "三分の一"},
      {"二時間", "2時間"},
      {"五分間", "5分間"},
      {"三 時", "三 時"},
      {"時", "時"},
      {"こんにちは", "こんにちは"},
      {"一二時", "一二時"},  // kept in kanji, the marker written as usual
      {"一時と二時", "1時と2時"},
      {"三分の一と五分", "三分の一と5分"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(itn_ja_time_tag(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace txnorm

// Whole Japanese sentences through the spoken-to-written driver: each pass of
// the chain takes its share and leaves the rest to the later ones.
#include <gtest/gtest.h>

#include "textnorm/src/lib/ItnDrivers.h"

namespace txnorm {
namespace {

TEST(JaPipeline, WholeSentences) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"  三分の二  ", "2/3"},
      {"会議は二千二十四年三月五日火曜日の午後三時十五分から", "会議は2024年3月5日(火)の午後3時15分から"},
      {"三点一四と三分の一と二十三番目と一万二千人", "3.14と1/3と23番目と12,000人"},
      {"二と三分の一カップ", "2 1/3カップ"},
      {"第三回の会議に二十人", "第3回の会議に20人"},
      {"二〇二四年に三百万円", "二〇二四年に3,000,000円"},
      {"マイナス零点五度", "-0.5度"},
      {"九十年代の二十一世紀", "90年代の21世紀"},
      {"こんにちは", "こんにちは"},
  };
  for (const Case& c : cases) EXPECT_EQ(itn_by_language(c.in, "ja", kDefaultMaxSpan), c.out) << c.in;
}

}  // namespace
}  // namespace txnorm

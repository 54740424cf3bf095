#include "textnorm/src/itn/ja/Decimal.h"

#include <gtest/gtest.h>

#include <string>

namespace txnorm {
namespace {

TEST(JaKanjiDigits, OneAsciiDigitPerCharacter) {
  EXPECT_EQ(itn_ja_kanji_digits(U"一四"), "14");
  EXPECT_EQ(itn_ja_kanji_digits(U"〇五"), "05");
  EXPECT_EQ(itn_ja_kanji_digits(U"零五"), "05");
  EXPECT_EQ(itn_ja_kanji_digits(U"九"), "9");
  EXPECT_EQ(itn_ja_kanji_digits(U"一二三四五六七八九〇"), "1234567890");
  EXPECT_EQ(itn_ja_kanji_digits(U""), "");
}

TEST(JaDecimalAt, ReadsOneDecimalAtTheStart) {
  auto m = itn_ja_decimal_at("三点一四です");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->written, "3.14");
  EXPECT_EQ(m->consumed, std::string("三点一四").size());
  EXPECT_EQ(itn_ja_decimal_at("です三点一"), std::nullopt);
  EXPECT_EQ(itn_ja_decimal_at("点五"), std::nullopt);
  EXPECT_EQ(itn_ja_decimal_at("三点"), std::nullopt);
}

TEST(JaDecimalTag, WritesDecimals) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"三点一四", "3.14"},
      {"零点五", "0.5"},
      {"百二十点〇五", "120.05"},
      {"一万点五", "10000.5"},
      {"マイナス三点五", "-3.5"},
      {"マイナス零点五", "-0.5"},
      {"マイナス", "マイナス"},
      {"マイナス五度", "マイナス五度"},
      {"点五", "点五"},
      {"三点", "三点"},
      {"三点十", "三点十"},
      {"二人で三点五", "二人で3.5"},
      {"一二三点五", "一二3.5"},
      {"三点五と一点二五", "3.5と1.25"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(itn_ja_decimal_tag(c.in), c.out) << c.in;
}

TEST(JaDecimalTag, LongRunStartsItsDecimalAtTheLastParsableStart) {
  std::string run;
  for (int i = 0; i < 2000; ++i) run += "一";
  EXPECT_EQ(itn_ja_decimal_tag(run + "二点五"), run + "2.5");
  EXPECT_EQ(itn_ja_decimal_tag(run + "十点五"), run.substr(0, run.size() - 3) + "10.5");
}

}  // namespace
}  // namespace txnorm

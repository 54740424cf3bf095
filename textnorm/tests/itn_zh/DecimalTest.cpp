#include "textnorm/src/itn/zh/Decimal.h"

#include <gtest/gtest.h>

#include <string>

namespace txnorm {
namespace {

TEST(ZhDecimalDigits, OneDigitPerCharacter) {
  EXPECT_EQ(itn_zh_decimal_digits(U"一四"), "14");
  EXPECT_EQ(itn_zh_decimal_digits(U"零五"), "05");
  EXPECT_EQ(itn_zh_decimal_digits(U"〇〇七"), "007");
  EXPECT_EQ(itn_zh_decimal_digits(U"两"), "2");
  EXPECT_EQ(itn_zh_decimal_digits(U"壹贰叁"), "123");
  EXPECT_EQ(itn_zh_decimal_digits(U""), "");
}

TEST(ZhDecimalAt, ReadsOneDecimalAtTheStart) {
  auto m = itn_zh_decimal_at("三点一四元");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->written, "3.14");
  EXPECT_EQ(m->consumed, std::string("三点一四").size());
  EXPECT_EQ(itn_zh_decimal_at("点五"), std::nullopt);
  EXPECT_EQ(itn_zh_decimal_at("有三点五"), std::nullopt);
}

TEST(ZhDecimalTag, WritesDecimalsWithAGroupedIntegerPart) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"三点一四", "3.14"},
      {"零点零五", "0.05"},
      {"十二點五", "12.5"},
      {"一万点五", "10,000.5"},
      {"一百万点二五", "1,000,000.25"},
      {"负三点五", "-3.5"},
      {"負零点五", "-0.5"},
      {"负", "负"},
      {"负数", "负数"},
      {"三点十", "三点十"},
      {"点五", "点五"},
      {"壹点伍", "1.5"},
      {"两点两", "2.2"},
      {"一二三点五", "一二3.5"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(itn_zh_decimal_tag(c.in), c.out) << c.in;
}

TEST(ZhDecimalTag, LongRunStartsItsDecimalAtTheLastParsableStart) {
  std::string run;
  for (int i = 0; i < 2000; ++i) run += "一";
  EXPECT_EQ(itn_zh_decimal_tag(run + "二点五"), run + "2.5");
  EXPECT_EQ(itn_zh_decimal_tag(run + "十点五"), run.substr(0, run.size() - 3) + "10.5");
}

}  // namespace
}  // namespace txnorm

#include "textnorm/src/itn/zh/Money.h"

#include <gtest/gtest.h>

namespace txnorm {
namespace {

TEST(ZhMoneyTag, WritesAmountsWithTheirSigns) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"三百元", "¥300"},
      {"五十美元", "US$50"},
      {"五欧元", "€5"},
      {"一千日元", "JPY¥1000"},
      {"两百印度卢布", "₹200"},
      {"十英镑", "£10"},
      {"三万韩元", "₩3万"},
      {"公元二零二四年", "公元二零二四年"},
      {"纪元", "纪元"},
      {"元旦", "元旦"},
      {"美元汇率", "美元汇率"},
      {"我有三百元和五十美元", "我有¥300和US$50"},
      {"三点五元", "¥3.5"},
      {"三点五万元", "¥3.5万"},
      {"零点五元", "¥0.5"},
      {"一百点零五元", "¥100.05"},
      {"点五元", "¥点五"},
      {"一二元", "¥一二"},
      {"一万元", "¥1万"},
      {"万元", "¥1万"},
      {"十二万零元", "¥12万"},
      {"一万零五元", "¥10005"},
      {"三万五千元", "¥35000"},
      {"三亿元", "¥300000000"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(itn_zh_money_tag(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace txnorm

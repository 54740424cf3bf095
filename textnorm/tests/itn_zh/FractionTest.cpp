#include "textnorm/src/itn/zh/Fraction.h"

#include <gtest/gtest.h>

namespace txnorm {
namespace {

TEST(ZhFractionTag, WritesFractionsKeepingTheConnector) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"三分之二", "2/3"},
      {"百分之五十", "50/100"},
      {"十分之一", "1/10"},
      {"两又四分之三", "2又3/4"},
      {"壹又叁分之贰", "1又2/3"},
      {"分之一", "分之一"},
      {"三分之", "三分之"},
      {"大约三分之一的人", "大约1/3的人"},
      {"负三分之一", "负1/3"},
      {"零分之一", "1/0"},
      {"又三分之一", "又1/3"},
      {"一二又三分之一", "一二又1/3"},
      {"三分之一和四分之三", "1/3和3/4"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(itn_zh_fraction_tag(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace txnorm

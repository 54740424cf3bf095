#include "textnorm/src/itn/zh/Ordinal.h"

#include <gtest/gtest.h>

namespace txnorm {
namespace {

TEST(ZhOrdinalTag, WritesTheNumeralAfterEveryPrefix) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"第三名", "第3名"},
      {"第一百二十页", "第120页"},
      {"第一千", "第1000"},
      {"第三万", "第3万"},
      {"第二十一", "第21"},
      {"第", "第"},
      {"第几", "第几"},
      {"第一第二", "第1第2"},
      {"第一二", "第一二"},
      {"第万", "第1万"},
      {"三个", "三个"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(itn_zh_ordinal_tag(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace txnorm

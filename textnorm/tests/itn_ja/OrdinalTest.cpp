#include "textnorm/src/itn/ja/Ordinal.h"

#include <gtest/gtest.h>

namespace txnorm {
namespace {

TEST(JaOrdinalTag, WritesNumbersNextToOrdinalMarkers) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"一番目", "1番目"},
      {"二十三番目", "23番目"},
      {"第一", "第1"},
      {"第百二十", "第120"},
      {"第一万", "第10000"},
      {"第三番目", "第3番目"},
      {"第一二", "第一二"},
      {"一二番目", "一二番目"},
      {"番目", "番目"},
      {"第", "第"},
      {"第です", "第です"},
      {"第一と第二", "第1と第2"},
      {"二十人", "二十人"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(itn_ja_ordinal_tag(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace txnorm

#include "textnorm/src/itn/ja/Fraction.h"

#include <gtest/gtest.h>

namespace txnorm {
namespace {

TEST(JaFractionTag, WritesFractionsWithWholePartsAndSigns) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"三分の二", "2/3"},
      {"百分の一", "1/100"},
      {"三分の二十", "20/3"},
      {"一と三分の二", "1 2/3"},
      {"二荷三分の一", "2 1/3"},
      {"マイナス三分の一", "-1/3"},
      {"マイナス二と四分の三", "-2 3/4"},
      {"一二と三分の一", "一二と1/3"},
      {"分の一", "分の一"},
      {"三分の", "三分の"},
      {"約三分の一です", "約1/3です"},
      {"三分の一と四分の三", "1/3と3/4"},
      {"〇分の一", "1/0"},
      {"十分の一二", "十分の一二"},  // numerator is a digit string
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(itn_ja_fraction_tag(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace txnorm

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "textnorm/src/tn/zh/Mod.h"
#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

#define DI "\xE7\xAC\xAC"  // 第

TEST(ChineseNumberWords, Values) {
  struct Row {
    std::int64_t value;
    const char* words;
  };
  const std::vector<Row> rows = {
      {0, "ling"},
      {-5, "fu wu"},
      {10, "shi"},
      {15, "shi wu"},
      {20, "er shi"},
      {101, "yi bai ling yi"},
      {110, "yi bai yi shi"},
      {1000, "yi qian"},
      {1001, "yi qian ling yi"},
      {1005, "yi qian ling wu"},
      {1010, "yi qian ling yi shi"},
      {1100, "yi qian yi bai"},
      {2468, "er qian si bai liu shi ba"},
      {10010, "yi wan ling shi"},
      {10500, "yi wan ling wu bai"},
      {12345, "yi wan er qian san bai si shi wu"},
      {20000, "er wan"},
      {100000, "shi wan"},
      {100000005, "yi yi ling wu"},
      {100010000, "yi yi yi wan"},
      {1000000000000, "yi zhao"},
      {std::numeric_limits<std::int64_t>::max(),
       "jiu bai er shi er jing san qian san bai qi shi er zhao san bai liu shi ba yi wu qian si bai qi shi qi wan "
       "wu qian ba bai ling qi"},
      {std::numeric_limits<std::int64_t>::min(),
       "fu jiu bai er shi er jing san qian san bai qi shi er zhao san bai liu shi ba yi wu qian si bai qi shi qi "
       "wan wu qian ba bai ling ba"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    EXPECT_EQ(tn_zh_number_to_words(row.value), row.words);
  }
  EXPECT_EQ(tn_zh_group_words(0), "");
  EXPECT_EQ(tn_zh_digit_words("2024a"), "er ling er si");
}

TEST(ChineseNumberRules, OrdinalDecimalCardinal) {
  test::expect_cases(tn_zh_ordinal_expand, std::vector<Case>{
      {DI "3", "di san"},
      {DI " 3", "di san"},
      {"21st", "di er shi yi"},
      {"1th", "di yi"},
      {"2st", "di er"},
      {DI "0", kNone},
      {DI "\xE4\xB8\x89", kNone},
      {DI "3rd", kNone},
      {"21ST", kNone},
      {"st", kNone},
      {"0th", kNone},
  });
  test::expect_cases(tn_zh_decimal_expand, std::vector<Case>{
      {"3.14", "san dian yi si"},
      {".5", "ling dian wu"},
      {"-0.5", "fu ling dian wu"},
      {"1.5wan", "yi dian wu wan"},
      {"2.5 yi", "er dian wu yi"},
      {"1.", kNone},
      {"1.5e3", kNone},
      {"yi", kNone},
      {"wan", kNone},
      {"1.234.567", kNone},
      {"3,14", kNone},
  });
  test::expect_cases(tn_zh_cardinal_expand, std::vector<Case>{
      {"0", "ling"},
      {"-0", "fu ling"},
      {"007", "qi"},
      {"-5", "fu wu"},
      {"1,234", "yi qian er bai san shi si"},
      {"1 234", "yi qian er bai san shi si"},
      {"1.234.567", "yi bai er shi san wan si qian wu bai liu shi qi"},
      {"9223372036854775807",
       "jiu bai er shi er jing san qian san bai qi shi er zhao san bai liu shi ba yi wu qian si bai qi shi qi wan "
       "wu qian ba bai ling qi"},
      {"9223372036854775808", kNone},
      {"12a", kNone},
      {"-", kNone},
  });
}

}  // namespace
}  // namespace txnorm

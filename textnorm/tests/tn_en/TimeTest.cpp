#include <gtest/gtest.h>

#include "textnorm/src/tn/en/Time.h"
#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

TEST(EnglishTimeRule, ClockTimes) {
  test::expect_cases(tn_en_time_expand, std::vector<Case>{
      {"3:30", "three thirty"},
      {"3:00", "three o'clock"},
      {"3:00 pm", "three PM"},
      {"3:05", "three oh five"},
      {"3 : 30", "three thirty"},
      {"15:45", "fifteen forty five"},
      {"0:30", "zero thirty"},
      {"13:00 pm", "thirteen PM"},
      {"3:30PM", "three thirty PM"},
      {"3:30 P.M.", "three thirty PM"},
      {"3:30 Pm", "three thirty PM"},
      {"12:30 a.m. est", "twelve thirty AM EST"},
      {"3:30 pm utc", "three thirty PM UTC"},
      {"3:30 g.m.t", "three thirty GMT"},
      {"3:30 est", "three thirty EST"},
      {"10 p.m. EST", "ten PM EST"},
      {"3pmest", "three PM EST"},
  });
}

TEST(EnglishTimeRule, MeridiemWithoutColonAndDurations) {
  test::expect_cases(tn_en_time_expand, std::vector<Case>{
      {"3pm", "three PM"},
      {"10pm", "ten PM"},
      {"7.45am", "seven forty five AM"},
      {"7.00pm", "seven PM"},
      {"10.5pm", "ten oh five PM"},
      {"1:20:05", "one hour twenty minutes and five seconds"},
      {"2:00:01", "two hours zero minutes and one second"},
      {"1:02:03", "one hour two minutes and three seconds"},
      {"1:02:03 pm", "one hour two minutes and three seconds PM"},
  });
}

TEST(EnglishTimeRule, NotTimes) {
  test::expect_cases(tn_en_time_expand, std::vector<Case>{
      {"24:00", kNone},
      {"12:60", kNone},
      {":30", kNone},
      {"3:", kNone},
      {"1:2:3:4", kNone},
      {"1:60:00", kNone},
      {"25pm", kNone},
      {"3 est", kNone},
      {"7.30", kNone},
      {"15", kNone},
      {"7.60am", kNone},
      {"pm", kNone},
      {"am", kNone},
      {"3:3O", kNone},
      {"99999999999:00", kNone},
      {"", kNone},
  });
  EXPECT_EQ(parse_digits_u32(" 05 "), 5u);
  EXPECT_EQ(parse_digits_u32("+5"), std::nullopt);
  EXPECT_EQ(parse_digits_u32("4294967296"), std::nullopt);
}

}  // namespace
}  // namespace txnorm

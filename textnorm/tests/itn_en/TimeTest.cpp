#include "textnorm/src/itn/en/Time.h"

#include <gtest/gtest.h>

#include <vector>

#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

TEST(EnglishTimeTag, HourAndMinuteWords) {
  test::expect_cases(itn_en_time_tag, std::vector<Case>{
      {"seven thirty", "07:30"},
      {"nine forty five", "09:45"},
      {"ten oh five", "10:05"},
      {"ten o five", "10:05"},
      {"ten oh fifteen", kNone},
      {"ten thirty", kNone},
      {"ten thirty p m", "10:30 p.m."},
      {"seven fifty nine", "07:59"},
      {"seven sixty", kNone},
      {"seven", kNone},
      {"seven p m", "07:00 p.m."},
      {"thirteen p m", "13:00 p.m."},
      {"thirty p m", kNone},
      {"twenty five p m", kNone},
      {"seven twenty ten", kNone},
      {"", kNone},
  });
}

TEST(EnglishTimeTag, DayPeriodsKeepTheirSpokenCase) {
  test::expect_cases(itn_en_time_tag, std::vector<Case>{
      {"seven thirty PM", "07:30 P.M."},
      {"seven thirty A M", "07:30 A.M."},
      {"seven thirty Pm", "07:30 p.m."},
      {"seven thirty am", "07:30 a.m."},
      {"half past seven in the evening", "07:30 p.m."},
      {"quarter past seven in the morning", "07:15 a.m."},
      {"seven in the afternoon", "07:00 p.m."},
      {"Seven In The Morning", "07:00 a.m."},
  });
}

TEST(EnglishTimeTag, PastToAndOclockForms) {
  test::expect_cases(itn_en_time_tag, std::vector<Case>{
      {"quarter past seven", "07:15"},
      {"half past seven", "07:30"},
      {"quarter past thirty", "30:15"},
      {"quarter to one", "12:45"},
      {"quarter to seven", "06:45"},
      {"twenty five minutes to three", "02:35"},
      {"ten to seven", "06:50"},
      {"one minute to one", "12:59"},
      {"see you at ten to seven p m", "see you at 06:50 p.m."},
      {"See You at ten to seven P M", "See You at 06:50 P.M."},
      {"see you at ten to seven", kNone},
      {"seven o'clock", "07:00"},
      {"seven oclock p m", "07:00 p.m."},
      {"seven o\u2019clock", kNone},
      // No clock time lies before hour zero or sixty minutes to an hour.
      {"quarter to zero", kNone},
      {"sixty to seven", kNone},
      {"zero to seven", kNone},
  });
}

TEST(EnglishTimeTag, TimeZones) {
  test::expect_cases(itn_en_time_tag, std::vector<Case>{
      {"seven thirty g m t", "07:30 gmt"},
      {"seven thirty p m EST", "07:30 p.m. EST"},
      {"seven thirty P S T", "07:30 PST"},
      {"seven gmt", "07:00 gmt"},
      {"est", kNone},
  });
  EXPECT_EQ(itn_en_time_format(7, 5, "", ""), "07:05");
  EXPECT_EQ(itn_en_time_format(12, 45, "a.m.", "gmt"), "12:45 a.m. gmt");
  EXPECT_EQ(itn_en_time_format(130, 0, "", "EST"), "130:00 EST");
}

}  // namespace
}  // namespace txnorm

#include <gtest/gtest.h>

#include "textnorm/src/tn/de/Time.h"
#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

TEST(GermanTimeRule, ColonAndClockWord) {
  test::expect_cases(tn_de_time_expand, std::vector<Case>{
      {"0:00", "mitternacht"},
      {"12:00", "mittag"},
      {"12 Uhr", "mittag"},
      {"7:05", "sieben uhr fuenf"},
      {"14:30", "vierzehn uhr dreissig"},
      {"0:05", "null uhr fuenf"},
      {"14 : 30", "vierzehn uhr dreissig"},
      {"24:00", kNone},
      {"9:60", kNone},
      {"12:30:45", kNone},
      {"14 UHR", "vierzehn uhr"},
      {"14 Uhr 30", "vierzehn uhr dreissig"},
      {"14Uhr", kNone},
      {"14 Uhr 60", kNone},
      {"24 Uhr", kNone},
      {"Uhr", kNone},
      {"4294967296:00", kNone},
      {"", kNone},
  });
}

}  // namespace
}  // namespace txnorm

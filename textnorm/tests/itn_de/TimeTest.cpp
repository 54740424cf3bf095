#include "textnorm/src/itn/de/Time.h"

#include <gtest/gtest.h>

#include <vector>

#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

TEST(GermanTimeTag, ClockWord) {
  test::expect_cases(itn_de_time_tag, std::vector<Case>{
      {"drei uhr", "3 Uhr"},
      {"drei uhr zwanzig", "03:20 Uhr"},
      {"vierzehn uhr fünf", "14:05 Uhr"},
      {"null uhr", "0 Uhr"},
      {"null uhr null", "00:00 Uhr"},
      {"ein uhr", "1 Uhr"},
      {"Drei Uhr Zwanzig", "03:20 Uhr"},
      {"fünfundzwanzig uhr", "25 Uhr"},  // hours have no upper bound
      {"drei uhr sechzig", kNone},
      {"um drei uhr", kNone},
  });
}

TEST(GermanTimeTag, DayPeriodsAndSpelledZones) {
  test::expect_cases(itn_de_time_tag, std::vector<Case>{
      {"zwanzig uhr fünfzehn abends", "20:15 Uhr abends"},
      {"drei uhr nachts", "3 Uhr nachts"},
      {"drei uhr u t c", "3 Uhr utc"},
      {"drei uhr zwanzig m e z", "03:20 Uhr mez"},
      {"drei uhr zwanzig M E Z", "03:20 Uhr MEZ"},  // the letters as spoken
      {"acht uhr morgens", "8 Uhr morgens"},
  });
}

TEST(GermanTimeTag, HalfAndQuarter) {
  test::expect_cases(itn_de_time_tag, std::vector<Case>{
      {"halb drei", "02:30 Uhr"},
      {"halb eins", "00:30 Uhr"},
      {"halb zwölf", "11:30 Uhr"},
      {"halb drei uhr", kNone},
      {"viertel vor acht", "07:45 Uhr"},
      {"viertel vor eins", "00:45 Uhr"},
      {"viertel vor drei nachts", "02:45 Uhr nachts"},
      {"viertel nach drei", "03:15 Uhr"},
      {"viertel nach zwölf mittags", "12:15 Uhr mittags"},
      {"viertel nach drei g m t", "03:15 Uhr gmt"},
  });
}

TEST(GermanTimeTag, MinutesToAndPast) {
  test::expect_cases(itn_de_time_tag, std::vector<Case>{
      {"zehn vor drei", "02:50 Uhr"},
      {"fünf vor zwölf", "11:55 Uhr"},
      {"zehn nach drei", "03:10 Uhr"},
      {"zwanzig nach acht u t c", "08:20 Uhr utc"},
      // Sixty minutes or more before or after an hour name no clock time.
      {"siebzig vor drei", kNone},
      {"sechzig nach drei", kNone},
      {"ich gehe nach hause", kNone},
  });
}

TEST(GermanTimeTag, MinutesAndSeconds) {
  test::expect_cases(itn_de_time_tag, std::vector<Case>{
      {"drei uhr zwanzig minuten zehn sekunden", "03:20:10 Uhr"},
      {"zwei uhr eine minute eine sekunde", "02:01:01 Uhr"},
      {"drei uhr zwanzig minuten zehn sekunden u t c", "03:20:10 Uhr utc"},
  });
}

TEST(GermanTimeTag, GluedClockWord) {
  test::expect_cases(itn_de_time_tag, std::vector<Case>{
      {"dreiuhr", "3 Uhr"},
      {"zwölfuhrdreißig", "12:30 Uhr"},
      {"dreiuhrzehn gmt", "03:10 Uhr gmt"},
      {"uhrzeit", kNone},
      {"dreiuhrsiebzig", kNone},
  });
}

TEST(GermanTimeTag, NoClockWords) {
  test::expect_cases(itn_de_time_tag, std::vector<Case>{
      {"drei äpfel", kNone},
      {"zwanzig", kNone},
      {"", kNone},
  });
}

TEST(GermanTimeHelpers, NumberZoneAndPeriod) {
  EXPECT_EQ(itn_de_time_number(" null "), 0);
  EXPECT_EQ(itn_de_time_number("einer"), 1);
  EXPECT_EQ(itn_de_time_number("dreiundzwanzig"), 23);
  EXPECT_EQ(itn_de_time_number("tausend trillionen"), std::nullopt);  // beyond 64 bits
  EXPECT_EQ(itn_de_time_number("uhr"), std::nullopt);

  TimeZoneSplit zone = itn_de_time_zone_letters("drei uhr u t c");
  EXPECT_EQ(zone.before, "drei uhr");
  EXPECT_EQ(zone.zone_letters, "utc");
  EXPECT_EQ(itn_de_time_zone_letters("uhr u t").zone_letters, "ut");
  EXPECT_TRUE(itn_de_time_zone_letters("u t").zone.empty());           // fewer than three words
  EXPECT_TRUE(itn_de_time_zone_letters("drei uhr c").zone.empty());    // one letter is no zone

  DayPeriodSplit period = itn_de_time_day_period("drei uhr abends");
  EXPECT_EQ(period.before, "drei uhr");
  EXPECT_EQ(period.period, "abends");
  EXPECT_TRUE(itn_de_time_day_period("drei uhr").period.empty());
}

}  // namespace
}  // namespace txnorm

// German clock times with "Uhr": "drei uhr zwanzig" -> "03:20 Uhr", "halb drei"
// -> "02:30 Uhr", "viertel vor acht" -> "07:45 Uhr", with an optional day period
// ("abends") or spelled time zone ("u t c") kept after the time.
// Thread-safe: pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

std::optional<std::string> itn_de_time_tag(std::string_view span);

// A number of the clock: "null" 0, the forms of one 1, otherwise the number
// parser; nothing when the value does not fit 64 bits.
std::optional<std::int64_t> itn_de_time_number(std::string_view text);

struct TimeZoneSplit {
  std::string_view before;  // the text before the zone letters, trimmed
  std::string_view zone;    // empty: no zone
  std::string zone_letters;  // the letters concatenated ("utc")
};

// Cuts spelled zone letters ("u t c") off the end of a text of three words or more.
TimeZoneSplit itn_de_time_zone_letters(std::string_view text);

struct DayPeriodSplit {
  std::string_view before;  // the text without the period, trimmed
  std::string_view period;  // empty: no period
};

// Cuts "nachts", "mittags", "morgens" or "abends" off the end of a text.
DayPeriodSplit itn_de_time_day_period(std::string_view text);

}  // namespace txnorm

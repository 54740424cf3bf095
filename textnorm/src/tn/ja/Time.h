// Japanese clock times, written to spoken in romanised words with the sound
// changes of hours and minutes: "9:05" -> "ku ji go fun", "14:30" -> "juu yo
// ji san juppun", "3時15分" -> "san ji juu go fun".
// Thread-safe: pure functions over constant tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

std::optional<std::string> tn_ja_time_expand(std::string_view span);
// Hour 0..23 and minute 0..59; the hour alone when the minute is 0.
std::string tn_ja_time_words(std::uint32_t hour, std::uint32_t minute);

}  // namespace txnorm

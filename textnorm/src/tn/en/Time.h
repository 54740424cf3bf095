// English clock times and durations, written to spoken: "3:30 pm" -> "three
// thirty PM", "3:00" -> "three o'clock", "7.45am" -> "seven forty five AM",
// "1:20:05" -> "one hour twenty minutes and five seconds", "10 p.m. EST" ->
// "ten PM EST". The hour is read as written, whatever the meridiem.
// Thread-safe: pure functions over constant tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

std::optional<std::string> tn_en_time_expand(std::string_view span);

// "three o'clock" (minute 0 without a meridiem), "three", "three oh five",
// "three thirty".
std::string en_clock_words(std::uint32_t hours, std::uint32_t minutes, bool no_meridiem);

// The trimmed text as a non-empty run of ASCII digits, at most 4294967295.
std::optional<std::uint32_t> parse_digits_u32(std::string_view text);

}  // namespace txnorm

// Pieces of written dates the date rules of several languages read alike.
// Thread-safe: pure functions.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace txnorm {

// Without every trailing ".", ",", "!" and "?".
std::string_view tn_punctuation_trim(std::string_view text);
// Without every trailing "st", then "nd", "rd" and "th" ("22nd" -> "22").
std::string_view tn_strip_day_suffixes(std::string_view text);
// All ASCII digits with a value in 1..31.
std::optional<std::uint32_t> tn_day_of_month(std::string_view text);
// "1990s": exactly four digits and "s", a year above 999 that ends a decade.
std::optional<std::uint32_t> tn_decade_year(std::string_view text);

// A lower-cased text that begins with a full English month name followed by a
// space or a comma: the month (1..12) and what follows the spaces and commas
// after the name.
struct EnglishMonthStart {
  std::uint32_t month;
  std::string_view rest;
};
std::optional<EnglishMonthStart> tn_english_month_start(std::string_view lower);

// Day, month and year texts, each all ASCII digits within 32 bits, the day in
// 1..31 and the month in 1..12.
struct DayMonthYear {
  std::uint32_t day, month, year;
};
std::optional<DayMonthYear> tn_day_month_year(const std::array<std::string_view, 3>& parts);

}  // namespace txnorm

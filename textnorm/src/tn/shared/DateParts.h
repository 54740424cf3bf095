// Pieces of written dates the date rules of several languages read alike.
// Thread-safe: pure functions.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

// Without every trailing ".", ",", "!" and "?".
std::string_view tn_punctuation_trim(std::string_view text);
// Without every trailing "st", then "nd", "rd" and "th" ("22nd" -> "22").
std::string_view tn_strip_day_suffixes(std::string_view text);
// The month (1..12) whose name is the word, exactly.
std::optional<std::uint32_t> tn_month_number(const std::array<std::string_view, 12>& names, std::string_view word);
// A token that is exactly four ASCII digits once its trailing ".,!?" are
// removed ("2024!"), as the year of a date written with its month name.
std::optional<std::uint32_t> tn_four_digit_year(std::string_view token);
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

// The date of a lower-cased text that begins with a full English month name
// ("may 1", "january 5th, 2024", "march 3rd 2024"): after the name's spaces
// and commas, a day (with "st", "nd", "rd", "th" stripped, 1..31) and an
// optional year, after a comma or as exactly four digits after one space.
// `year` holds the year's ASCII digits (trailing ".,!?" removed) or is empty
// when there is no year or it is not all digits.
struct MonthDayYear {
  std::uint32_t month;
  std::uint32_t day;
  std::string_view year;
};
std::optional<MonthDayYear> tn_english_month_date(std::string_view lower);

// Speaks a date: day 1..31, month 1..12 and the year when there is one.
using SpeakDate = std::string (*)(std::uint32_t day, std::uint32_t month, std::optional<std::uint32_t> year);

// tn_english_month_date spoken; a year that does not fit 32 bits gives nothing.
std::optional<std::string> tn_english_month_form(std::string_view lower, SpeakDate speak);

// A numeric date in the order day, month, year (tn_numeric_date_parts, then
// tn_day_month_year) spoken.
std::optional<std::string> tn_numeric_day_first_form(std::string_view text, bool periods, SpeakDate speak);

// The three pieces of a numeric date: cut at "/" when the text holds one,
// else at "-" when it holds exactly two; with `periods`, at "." first when it
// holds exactly two. Nothing for any other text, or when the cut gives other
// than three pieces.
std::optional<std::array<std::string_view, 3>> tn_numeric_date_parts(std::string_view text, bool periods);

// A text of ASCII digits only whose value is at most `most`.
std::optional<std::uint32_t> tn_bounded_u32(std::string_view text, std::uint32_t most);

// "14:30", "9 : 05": hour and minute around the first ":", each trimmed, all
// ASCII digits, the hour at most 23 and the minute at most 59.
struct ClockTime {
  std::uint32_t hour, minute;
};
std::optional<ClockTime> tn_colon_time(std::string_view text);

// Day, month and year texts, each all ASCII digits within 32 bits, the day in
// 1..31 and the month in 1..12.
struct DayMonthYear {
  std::uint32_t day, month, year;
};
std::optional<DayMonthYear> tn_day_month_year(const std::array<std::string_view, 3>& parts);

}  // namespace txnorm

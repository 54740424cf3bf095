// English dates, written to spoken: decades ("1980s" -> "nineteen eighties"),
// month-name dates ("January 5, 2020" -> "january fifth, twenty twenty"),
// numeric dates ("13/01/2020" -> "the thirteenth of january twenty twenty"),
// quarters, years with an era and bare years, plus the year and day readers
// the address and range rules share.
// Thread-safe: pure functions over constant tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

std::optional<std::string> tn_en_date_expand(std::string_view span);

// "Jan." / "january" (any case, trailing dots dropped) -> "january".
std::optional<std::string_view> en_month_name(std::string_view text);
// "5th", "05", "1th" -> 5; only 1..31.
std::optional<std::uint32_t> en_day_number(std::string_view text);
// 5 -> "fifth", 31 -> "thirty first"; outside 1..31 "{}th" of the number words.
std::string en_day_ordinal(std::uint32_t n);
// Years in the paired style: 1984 -> "nineteen eighty four", 2005 -> "two
// thousand five", 1905 -> "nineteen oh five", 1900 -> "nineteen hundred".
std::string en_year_words(std::uint32_t year);
// The year field of a numeric date: "05" -> "zero five", "20" -> "twenty",
// four digits as a year; any other length gives nothing.
std::optional<std::string> en_short_year_words(std::string_view text);
// "January 5, 2020", "5 Jan 2020", "Sept 31".
std::optional<std::string> en_textual_date(std::string_view text);
// "eighty" -> "eighties"; nothing for words without a decade plural.
std::optional<std::string_view> en_decade_plural(std::string_view word);

}  // namespace txnorm

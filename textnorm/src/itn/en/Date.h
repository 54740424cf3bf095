// English dates, years, quarters, eras and decades: "the fifth of may" ->
// "5 may", "may fifth twenty twenty four" -> "may 5 2024", "nineteen eighty
// four" -> "1984", "first quarter of twenty twenty four" -> "Q1 2024",
// "five hundred b c" -> "500BC", "nineteen eighties" -> "1980s".
// Month words keep the case in which they were spoken.
// Thread-safe: no state.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

std::optional<std::string> itn_en_date_tag(std::string_view span);

// True for the twelve full month names, in lower case.
bool itn_en_date_is_month(std::string_view lowered_word);

// The year a lower-cased spoken year denotes ("nineteen oh five" -> 1905).
std::optional<__int128> itn_en_date_year_parse(std::string_view lowered);

}  // namespace txnorm

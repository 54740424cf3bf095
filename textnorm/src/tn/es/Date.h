// Spanish dates, written to spoken, the day as a cardinal: "5 de enero de
// 2020" -> "cinco de enero de dos mil veinte", "January 5, 2020" (English month
// names), "5/1/2020" (day, month, year), "1990s" -> "los anos mil novecientos
// noventa".
// Thread-safe: pure functions over constant tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace txnorm {

std::optional<std::string> tn_es_date_expand(std::string_view span);
// 0 -> "cero", any other year its number words.
std::string tn_es_year_words(std::uint32_t year);
// The month (1..12) whose Spanish name is exactly the third token.
std::optional<std::uint32_t> es_find_month_row(const std::vector<std::string_view>& tokens);

}  // namespace txnorm

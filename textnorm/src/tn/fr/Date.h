// French dates, written to spoken, day first and "premier" for the first of a
// month: "1er mars 2024" -> "premier mars deux mille vingt-quatre", "March 5,
// 2024" (English month names), "15/03/2024" (day, month, year), "1980s" ->
// "les annees mille neuf cent quatre-vingts".
// Thread-safe: pure functions over constant tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

std::optional<std::string> tn_fr_date_expand(std::string_view span);
// 1 -> "premier", any other day its number words.
std::string tn_fr_day_words(std::uint32_t day);

}  // namespace txnorm

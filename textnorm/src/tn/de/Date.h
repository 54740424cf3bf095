// German dates, written to spoken, with the day as a -ter ordinal:
// "5. Mai 2024" -> "fuenfter mai zweitausendvierundzwanzig", "January 5th, 2024"
// -> "fuenfter januar zweitausendvierundzwanzig", "05.01.2024" (day, month,
// year), "1990s" -> "die eintausend neunhundertneunziger jahre".
// Thread-safe: pure functions over constant tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace txnorm {

std::optional<std::string> tn_de_date_expand(std::string_view span);
// The month (1..12) whose German name ("januar" .. "dezember", ASCII
// spellings only) is the second token.
std::optional<std::uint32_t> tn_de_month_lookup(const std::vector<std::string_view>& tokens);
// 0 -> "null", any other value its number words.
std::string tn_de_year_words(std::uint32_t year);

}  // namespace txnorm

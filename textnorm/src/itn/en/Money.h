// English money: dollar amounts with "$" ("five dollars and twenty five cents"
// -> "$5.25", "fifty cents" -> "$0.50", "five million dollars" -> "$5
// million") and large amounts of won, yen and yuan ("two billion yen" ->
// "¥2 billion").
// Thread-safe: no state.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

std::optional<std::string> itn_en_money_tag(std::string_view span);

// The dollar amount before " dollar(s)": "five twenty" reads 520,
// "twenty five hundred" 2500.
std::optional<__int128> itn_en_money_amount_parse(std::string_view text);

// Digit words only, one digit each, leading zeros kept; empty text gives "".
std::optional<std::string> itn_en_money_digit_words(std::string_view text);

}  // namespace txnorm

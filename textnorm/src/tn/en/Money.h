// English money, written to spoken: "$3.50" -> "three dollars fifty cents",
// "€2.5m" -> "two point five million euros", "$12/hr" -> "twelve dollars per
// hour". Only a leading currency sign is read ("5$", "USD 5", "-$5" give
// nothing).
// Thread-safe: pure functions over constant tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

std::optional<std::string> tn_en_money_expand(std::string_view span);

// Whole amounts with "and" before a last group below one hundred: 1005 ->
// "one thousand and five", 1250 -> "one thousand two hundred and fifty".
std::string en_money_amount_words(std::int64_t n);

}  // namespace txnorm

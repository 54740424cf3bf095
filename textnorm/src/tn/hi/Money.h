// Hindi money, written to spoken in romanised Hindi: "₹500" -> "paanch sau
// rupaye", "Rs. 5.50" -> "paanch rupaye aur pachaas paise", "$2.5 crore" ->
// "do dashmlav paanch crore dollar". Only "." is a decimal point; commas are
// grouping marks ("₹1,00,000" is one lakh rupees).
// Thread-safe: pure functions over constant tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

struct TnHiCurrency {
  std::string_view major_singular, major_plural, minor_singular, minor_plural;
};

std::optional<std::string> tn_hi_money_expand(std::string_view span);
// An amount without scale word: "5.50", "1,00,000", ".05".
std::optional<std::string> tn_hi_money_amount(std::string_view amount, const TnHiCurrency& currency);
// "ek rupaya", "paanch rupaye aur pachaas paise", "shunya rupaye".
std::string tn_hi_money_words(std::int64_t major, std::int64_t minor, const TnHiCurrency& currency);

}  // namespace txnorm

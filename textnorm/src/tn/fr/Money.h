// French money, written to spoken: "$5" -> "cinq dollars", "5,50 €" -> "cinq
// euros et cinquante centimes", "£1" -> "une livre", "$2 millions" -> "deux
// millions de dollars". The first "," (or else ".") is the decimal separator,
// so "$1,000" reads as one dollar.
// Thread-safe: pure functions over constant tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

struct TnFrCurrency {
  std::string_view singular, plural, minor_singular, minor_plural;
  bool feminine;  // "une livre"
};

std::optional<std::string> tn_fr_money_expand(std::string_view span);
// An amount without scale word: "5,50", "1 000", ",05".
std::optional<std::string> tn_fr_money_amount(std::string_view amount, const TnFrCurrency& currency);
// "un dollar", "cinq euros et cinquante centimes", "zero euros".
std::string tn_fr_money_words(std::int64_t major, std::int64_t minor, const TnFrCurrency& currency);

}  // namespace txnorm

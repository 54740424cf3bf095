// Spanish money, written to spoken: "€1,50" -> "un euro con cincuenta
// centimos", "£1" -> "una libra", "$1,5 millones" -> "uno coma cinco millones
// de dolares". Only "€" and "EUR" may follow the amount.
// Thread-safe: pure functions over constant tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

struct TnEsCurrency {
  std::string_view major_singular, major_plural, minor_singular, minor_plural;
  bool feminine;  // the major unit is a feminine noun: "una libra"
};

std::optional<std::string> tn_es_money_expand(std::string_view span);
std::optional<std::string> tn_es_money_amount(std::string_view amount, const TnEsCurrency& currency);
std::string tn_es_money_words(std::int64_t major, std::int64_t minor, const TnEsCurrency& currency);

}  // namespace txnorm

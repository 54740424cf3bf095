// German money, written to spoken: "5,50 €" -> "fuenf euro und fuenfzig cent",
// "$1.5 millionen" -> "eins komma fuenf millionen dollar". A period is the
// decimal separator when no comma is present, so "€1.234.567" reads as one
// euro and twenty-three cent.
// Thread-safe: pure functions over constant tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

struct TnDeCurrency {
  std::string_view major_singular, major_plural, minor_singular, minor_plural;
};

std::optional<std::string> tn_de_money_expand(std::string_view span);
// An amount without scale word: "5,50", "1 000", ",05".
std::optional<std::string> tn_de_money_amount(std::string_view amount, const TnDeCurrency& currency);
// "ein euro", "fuenf euro und fuenfzig cent", "null euro"; nothing when a
// value has no reading.
std::optional<std::string> tn_de_money_words(std::int64_t major, std::int64_t minor, const TnDeCurrency& currency);

}  // namespace txnorm

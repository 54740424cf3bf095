// Hindi measures, written to spoken in romanised Hindi: "5 km" -> "paanch
// kilometre", "1 h" -> "ek ghanta", "1.5 h" -> "ek dashmlav paanch ghante",
// "-1 °C" -> "rhin ek digri selsiyas". Decimals always take the plural.
// Thread-safe: pure functions over the unit map, which is built once.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

std::optional<std::string> tn_hi_measure_expand(std::string_view span);
// The unit boundary test of every measure rule: a one-letter symbol needs a
// space before it; others a space or a digit.
bool tn_hi_unit_matches(std::string_view text, std::string_view symbol);

}  // namespace txnorm

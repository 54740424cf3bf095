// French measures, written to spoken: "5 km" -> "cinq kilometres", "1 kg" ->
// "un kilogramme", "2,5 l" -> "deux virgule cinq litres", "50%" -> "cinquante
// pour cent". Decimals always take the plural.
// Thread-safe: pure functions over the unit map, which is built once.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

std::optional<std::string> tn_fr_measure_expand(std::string_view span);
// Whether the text ends with the symbol at a boundary: a one-letter symbol
// needs a space before it ("5 m", not "5m"); others a space or a digit.
bool tn_fr_unit_matches(std::string_view text, std::string_view symbol);

}  // namespace txnorm

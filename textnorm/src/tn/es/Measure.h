// Spanish measures, written to spoken: "5 km" -> "cinco kilometros", "1 km" ->
// "un kilometro", "2,5 l" -> "dos coma cinco litros", "50%" -> "cincuenta
// por ciento".
// Thread-safe: pure functions over the unit map, which is built once.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

std::optional<std::string> tn_es_measure_expand(std::string_view span);
// Whether the text ends with the unit symbol at a boundary.
bool es_unit_fits_end(std::string_view text, std::string_view symbol);

}  // namespace txnorm

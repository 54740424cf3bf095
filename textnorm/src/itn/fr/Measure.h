// French measures as a number and a unit symbol: "cent kilomètres par heure"
// -> "100 km/h", "deux virgule cinq kilomètres" -> "2,5 km", "moins cinq
// degrés" -> "-5 °", "cinq par heure" -> "5 /h".
// Thread-safe: no state.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

std::optional<std::string> itn_fr_measure_tag(std::string_view span);

}  // namespace txnorm

// English measures, written to spoken: "5 kg" -> "five kilograms", "30°C" ->
// "thirty degrees Celsius", "2.5-inch" -> "two point five inch", "10x20 m2" ->
// "ten by twenty square meters", "100 km/hr" -> "one hundred kilometers per
// hour". Units come from TN_EN_MEASURE_UNITS, matched exactly.
// Thread-safe: pure functions; the unit table is built once on first use.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

std::optional<std::string> tn_en_measure_expand(std::string_view span);

// Whether the text ends with the unit key at a proper boundary: the key alone;
// a one-letter key after a space ("5 m", not "5m"); any other key after a space
// or an ASCII digit ("5km", "50%").
bool en_unit_suffix_fits(std::string_view text, std::string_view key);

}  // namespace txnorm

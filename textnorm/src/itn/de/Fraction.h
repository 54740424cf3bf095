// German fractions with a slash: "drei viertel" -> "3/4", "zwei drei viertel"
// -> "2 3/4", "minus drei achtel" -> "-3/8". Also read by the measure tagger
// for the number in front of a unit.
// Thread-safe: pure functions over fixed word lists.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

std::optional<std::string> itn_de_fraction_tag(std::string_view span);

// Numerator "/" denominator of a lower-case, trimmed text, or nothing.
std::optional<std::string> itn_de_fraction_simple(std::string_view text);

// Value of one denominator word ("viertel" 4, "halbe" 2, "hundertstel" 100).
std::optional<std::int64_t> itn_de_denominator_value(std::string_view word);

}  // namespace txnorm

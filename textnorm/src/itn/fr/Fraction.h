// French fractions with a slash: "trois quarts" -> "3/4", "un centième" ->
// "1/100"; mixed numbers with a blank before the fraction: "deux et demi" ->
// "2 1/2".
// Thread-safe: no state.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

std::optional<std::string> itn_fr_fraction_tag(std::string_view span);

// A fraction without a whole part, from a trimmed lower-case text: numerator
// words, then one denominator word.
std::optional<std::string> itn_fr_fraction_simple(std::string_view text);

}  // namespace txnorm

// English decimals: "one point five" -> "1.5", "point five" -> ".5", and a
// number before a scale word: "one point five million" -> "1.5 million".
// Thread-safe: no state.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

std::optional<std::string> itn_en_decimal_tag(std::string_view span);

// Sign, integer part, "point" and fraction digits of a lower-cased text.
std::optional<std::string> itn_en_decimal_convert(std::string_view lowered);

}  // namespace txnorm

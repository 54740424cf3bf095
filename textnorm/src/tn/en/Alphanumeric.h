// English alphanumeric codes and per-ratios, written to spoken: "A4" -> "A
// four", "B52" -> "B fifty two", "COVID-19" -> "COVID-nineteen", "50%" ->
// "fifty percent", "60/s" -> "sixty per S". Letters keep their case; "-" and
// "/" stay in place between the readings. Only the span search asks this rule.
// Thread-safe: pure functions over a constant table.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

std::optional<std::string> tn_en_alphanumeric_expand(std::string_view span);

// Appends the spoken units of one piece (no "-" or "/" inside) to `out`;
// false when the piece holds a character the rule does not read.
bool en_alphanumeric_piece_words(std::string_view piece, std::string& out);

}  // namespace txnorm

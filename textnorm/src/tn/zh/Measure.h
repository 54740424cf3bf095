// Chinese measures and percentages, written to spoken in romanised Mandarin:
// "50%" -> "bai fen zhi wu shi" (the percent word first), "5 km" -> "wu
// gongli", "36.5°C" -> "san shi liu dian wu sheshidu".
// Thread-safe: pure functions over the unit map, which is built once.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

std::optional<std::string> tn_zh_measure_expand(std::string_view span);
// The unit boundary test of every measure rule: a one-letter key needs a
// space before it; others a space or a digit.
bool tn_zh_unit_fits(std::string_view text, std::string_view key);

}  // namespace txnorm

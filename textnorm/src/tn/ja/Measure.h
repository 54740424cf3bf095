// Japanese measures, written to spoken in romanised words: "5 kg" -> "go
// kiroguramu", "1.5km" -> "ichi ten go kiromeetoru", "-3 m" -> "mainasu san
// meetoru", "60km/h" -> "roku juu kiromeetoru mai ji". Readings have no plural.
// Thread-safe: pure functions over the unit map, which is built once.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

std::optional<std::string> tn_ja_measure_expand(std::string_view span);
// The unit boundary test of every measure rule: a one-letter symbol needs a
// space before it; others a space or a digit.
bool tn_ja_unit_matches(std::string_view text, std::string_view symbol);

}  // namespace txnorm

// English measures: a spoken quantity with a unit as digits and a unit symbol
// ("five kilometers per hour" -> "5 km/h", "minus five degrees celsius" ->
// "-5 °C", "five square feet" -> "5 sq ft").
// Thread-safe: the unit list is a constant table.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <span>
#include <utility>

namespace txnorm {

struct MeasureUnit {
  std::string_view spoken;  // begins with one space
  std::string_view symbol;
};

// The spoken units in matching order.
std::span<const MeasureUnit> ITN_EN_MEASURE_UNITS();

std::optional<std::string> itn_en_measure_tag(std::string_view span);

// Written number ("-" first for "minus") and unit symbol of a lower-cased text.
std::optional<std::pair<std::string, std::string>> itn_en_measure_split(std::string_view lowered);

// The symbol of one spoken unit ("meters" -> "m", "second" -> "s").
std::optional<std::string> itn_en_measure_unit_lookup(std::string_view text);

}  // namespace txnorm

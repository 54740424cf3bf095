// Spanish measures written with a unit symbol ("cinco kilómetros" -> "5 km",
// "veinte grados celsius" -> "20 ° C"), with halves ("cinco kilómetros y
// medio" -> "5 1/2 km"), fractions ("tres cuartos de kilo" -> "3/4 kg") and
// decimals of a unit, and a spoken sum or difference with its result
// ("dos más tres es igual a cinco" -> "2 + 3 = 5").
// Thread-safe: the unit table is a constant.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace txnorm {

struct EsMeasureUnit {
  std::vector<std::string_view> names;  // spoken names, in matching order
  std::string_view symbol;
};

// The twenty units in matching order: a name that ends with a shorter name of
// the table comes before it ("kilómetros" before "metros").
const std::vector<EsMeasureUnit>& ITN_ES_MEASURE_UNITS();

std::optional<std::string> itn_es_measure_tag(std::string_view span);

}  // namespace txnorm

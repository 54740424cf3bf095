// German quantities with a unit: "fünf kilometer" -> "5 km", "drei komma fünf
// kilogramm" -> "3,5 kg", "hundert kilometer pro stunde" -> "100 km/h",
// "fünfzig quadrat meter" -> "50 m²".
// Thread-safe: pure functions over fixed tables.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

struct GermanUnit {
  std::string_view name;          // spoken, lower case
  std::string_view abbreviation;  // as written
};

// Unit names in the order they are tried: a longer name before the names it ends with.
extern const GermanUnit ITN_DE_MEASURE_UNITS[26];

// The two-word area and volume units ("quadrat meter" -> "m²").
extern const GermanUnit ITN_DE_AREA_VOLUME_UNITS[4];

std::optional<std::string> itn_de_measure_tag(std::string_view span);

// The same answers reached without the screen of the span's last two bytes.
std::optional<std::string> itn_de_measure_tag_reference(std::string_view span);

// The written number in front of a unit: a fraction, a decimal, a number with
// a large scale word, or a plain number ("null" included). The text is lower case.
std::optional<std::string> itn_de_measure_number(std::string_view text);

}  // namespace txnorm

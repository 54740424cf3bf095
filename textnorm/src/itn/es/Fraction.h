// Spanish fractions written with a slash ("tres cuartos" -> "3/4", "dos y un
// tercio" -> "2 1/3", "menos cinco octavos" -> "-5/8"). A few common fractions
// ("medio", "un tercio", "un cuarto" and their feminine forms) stay words.
// Thread-safe: the tables are constants.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

// Value of a denominator word: a fixed word ("cuartos" 4, "vigésimo" 20) or a
// readable stem with "avo"/"ava"/"avos"/"avas" ("treintaiunavos" 31,
// "cientodosavos" 102). Nothing otherwise.
std::optional<int> itn_es_fraction_denominator(std::string_view word);

// The digit of "un"/"uno"/"una" to "nueve" inside a denominator stem; "cero" is not read.
std::optional<int> itn_es_fraction_digit_value(std::string_view word);

// "numerator/denominator" of a lower-case fraction of at least two words.
std::optional<std::string> itn_es_fraction_parse(std::string_view text);

std::optional<std::string> itn_es_fraction_tag(std::string_view span);

}  // namespace txnorm

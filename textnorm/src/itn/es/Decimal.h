// Spanish decimals written with digits: "coma" gives a decimal comma ("dos
// coma cinco" -> "2,5"), "punto" a decimal point ("tres punto catorce" ->
// "3.14", "punto cinco" -> ".5"). A number before a scale word of a million or
// more keeps the word ("doscientos cincuenta millones" -> "250 millones").
// Thread-safe: the tables are constants or built once on first use.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace txnorm {

// "millón" to "cuatrillones".
const std::array<std::string_view, 10>& ITN_ES_SCALE_WORDS();

// The same words in the order a text's ending is matched against them.
const std::array<std::string_view, 10>& itn_es_scale_words_by_ending();

// The digits the words after a decimal separator stand for, read in groups
// ("cero cinco" -> "05", "ciento veinte" -> "120", "treinta y dos" -> "32").
std::optional<std::string> itn_es_decimal_digits(std::string_view text);

// The trimmed text before a scale word that ends it, and that word.
std::pair<std::string_view, std::optional<std::string_view>> itn_es_split_scale_word(std::string_view text);

std::optional<std::string> itn_es_decimal_tag(std::string_view span);

}  // namespace txnorm

// Spanish dates with digits: a century in Roman numerals ("siglo veintiuno"
// -> "siglo xxi"), a year before Christ ("quinientos antes de cristo" ->
// "500 a. c."), a full date ("cinco de mayo de dos mil veinticuatro" ->
// "5 de mayo de 2024") and a day with its month, optionally after "el" or a
// weekday ("el primero de mayo" -> "el 1 de mayo"). Month names stay words.
// Thread-safe: the tables are constants.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

// "enero" to "diciembre", in calendar order.
const std::array<std::string_view, 12>& ITN_ES_MONTHS();

// Value of a day phrase: "un", "uno", "una", "primer" and "primero" are 1,
// anything else is read as number words.
std::optional<__int128> itn_es_date_day_value(std::string_view text);

std::optional<std::string> itn_es_date_tag(std::string_view span);

}  // namespace txnorm

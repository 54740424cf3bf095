// German dates in the short written form: "dritter märz zweitausendvierundzwanzig"
// -> "3. Mär. 2024", "mai zweitausend" -> "Mai 2000", a spoken year
// ("neunzehn achtzig" -> "1980") and decades ("neunzehnhundert achtziger").
// Thread-safe: pure functions over fixed tables.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

struct GermanMonth {
  std::string_view name;     // spoken, lower case
  std::string_view written;  // abbreviation as written
};

// The twelve months in calendar order.
extern const GermanMonth ITN_DE_MONTHS[12];

std::optional<std::string> itn_de_date_tag(std::string_view span);

// The same answers reached without the fast screening for month names; kept to
// check the tagger against.
std::optional<std::string> itn_de_date_tag_reference(std::string_view span);

// Value of a German ordinal word, lower case ("ersten" 1, "dritter" 3,
// "einunddreißigster" 31); nothing for a word that is no ordinal.
std::optional<__int128> itn_de_ordinal_word_value(std::string_view word);

}  // namespace txnorm

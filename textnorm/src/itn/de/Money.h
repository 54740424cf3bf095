// German amounts of dollars, euros and pounds, the symbol first and a decimal
// comma: "fünf euro und fünfzig cent" -> "€5,50", "zwei komma fünf millionen
// dollar" -> "$2,5 millionen", "fünfzig cent" -> "€0,50".
// Thread-safe: pure functions over fixed tables.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

std::optional<std::string> itn_de_money_tag(std::string_view span);

// The same answers reached without the fast screening for currency words;
// kept to check the tagger against.
std::optional<std::string> itn_de_money_tag_reference(std::string_view span);

// An amount followed by its currency word ("fünf euro" -> "€5"); the text is
// trimmed and lower case.
std::optional<std::string> itn_de_money_suffix(std::string_view text);

// Subunits alone ("fünf cent" -> "€0,05"); the text is trimmed and lower case.
std::optional<std::string> itn_de_money_cents(std::string_view text);

// One digit per word ("neun neun" -> "99"); nothing for no word or any word
// that is not a digit word.
std::optional<std::string> itn_de_digit_words(std::string_view text);

}  // namespace txnorm

// The dictionary's string rules on ICU: trimming, collapsing whitespace,
// locale-independent full lower-casing, case-insensitive equality, grapheme
// counts and the user's locale-aware case-insensitive order.
//
// Thread-safe: pure functions; the collator and pattern are per thread.
#pragma once

#include <string>
#include <string_view>

namespace zorel::dictionary_text {

// Without leading and trailing whitespace and newlines (Unicode White_Space).
std::string trimmed(std::string_view s);
// Trimmed, every run of whitespace (regular expression \s+) one space.
std::string normalizedPhrase(std::string_view s);
// The full Unicode lower-case mapping, whatever the user's locale.
std::string lowercased(std::string_view s);
// Normalised phrase, lower-cased: how misheard forms are kept and compared.
std::string normalizedForm(std::string_view s);
// Equal once both are case-folded.
bool equalIgnoringCase(std::string_view a, std::string_view b);
// User-perceived characters.
std::size_t graphemeCount(std::string_view s);
// A byte string whose byte-wise order is the user's locale-aware
// case-insensitive order of the texts.
std::string caseInsensitiveSortKey(std::string_view s);

}  // namespace zorel::dictionary_text

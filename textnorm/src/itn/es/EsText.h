// Small text and number helpers of the Spanish spoken-to-written taggers.
// Lengths and positions are in bytes of UTF-8 text.
// Thread-safe: pure functions.
#pragma once

#include "textnorm/src/lib/RuleHelpers.h"

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>
#include "textnorm/src/lib/Text.h"

namespace txnorm::es {

using Int128 = __int128;

// The span as every Spanish tagger reads it: full Unicode lower-casing, then
// Unicode white space trimmed at both ends. Every tagger of the cascade
// prepares the same span in turn, so the result is kept in a per-thread copy
// that the next call with another span replaces: a tagger that hands a text
// to another tagger must copy its prepared span first.
const std::string& prepare(std::string_view span);

inline bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// text.ends_with(suffix), with the last byte compared first: the taggers try
// many suffixes on every span, and most fail on that byte.
inline bool ends_with(std::string_view text, std::string_view suffix) {
  return suffix.empty() || (text.size() >= suffix.size() && text.back() == suffix.back() && text.ends_with(suffix));
}

// The text without `suffix` at its end; the caller has checked that it ends with it.
inline std::string_view drop_suffix(std::string_view text, std::string_view suffix) {
  return text.substr(0, text.size() - suffix.size());
}

// The spelling `piece` had in the span before lower-casing; `piece` is a view
// into prepare(span). A written form keeps scale words and month names as they
// were spoken. When lower-casing changed the number of characters, the
// lower-cased piece itself.
std::string spoken_form(std::string_view span, std::string_view piece);

// The first / last word of the text (pieces between Unicode white space);
// empty for a text without words.
std::string_view first_word(std::string_view text);
std::string_view last_word(std::string_view text);

// Where the first occurrence of prefix + name + suffix starts in the text,
// found without building the joined pattern; npos when there is none.
std::size_t find_joined(std::string_view text, std::string_view prefix, std::string_view name,
                        std::string_view suffix);

// The pieces joined in order.
using txnorm::concat;

using txnorm::to_decimal;  // decimal digits, "-" first when negative

// At least two digits: "0" in front of a single digit ("05").
inline std::string to_decimal_pad2(Int128 value) { return to_decimal_pad_digit(value); }

// words[from, to) joined with single blanks.
using txnorm::join_words;

}  // namespace txnorm::es

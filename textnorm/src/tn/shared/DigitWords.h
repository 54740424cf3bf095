// Reading digits one by one in any of the seven languages: the digit word of
// one character, the words of every digit of a text, and the English list with
// one entry per character. A digit is "0" to "9" only: full-width, Devanagari
// and other Unicode digits are not digits here.
//
//   tn_digit_word_list(Language::de, "089-12") -> {"null", "acht", "neun", "eins", "zwei"}
//
// The lists hold the tables' own words; callers join them.
// Thread-safe: reads constant tables only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "textnorm/src/lib/Tokens.h"

namespace txnorm {

// The language's word for the character when it is an ASCII digit.
std::optional<std::string_view> tn_digit_word(Language language, char32_t c);

// One word per ASCII digit of the text, in text order; other characters leave
// no trace.
std::vector<std::string_view> tn_digit_word_list(Language language, std::string_view text);

// Exactly one entry per character of the text: the English digit word for a
// digit, the empty text for anything else ("4-2" gives four, "", two).
std::vector<std::string_view> tn_en_digit_words_per_char(std::string_view text);

// The digit words of the text joined by single spaces ("a1b2" -> "one two").
std::string tn_spell_digits(Language language, std::string_view text);

}  // namespace txnorm

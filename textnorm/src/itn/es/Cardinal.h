// Spanish number words: the parser every Spanish tagger reads numbers with
// ("dos mil veinticinco" -> 2025, long scale) and the cardinal tagger of the
// cascade, which also writes negatives ("menos cinco"), ranges ("entre dos y
// cinco") and a number after a comma, and keeps "cero" to "nueve" as words.
// Thread-safe: the word tables are built once on first use, then only read.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "textnorm/src/itn/es/Tables.h"

namespace txnorm {

// The parser's tables are the Spanish spoken-to-written word tables.
inline const es::WordMap<std::uint64_t>& ITN_ES_UNITS() { return ES_ITN_ONES(); }
inline const es::WordMap<std::uint64_t>& ITN_ES_TENS() { return ES_ITN_TENS(); }
inline const es::WordMap<std::uint64_t>& ITN_ES_HUNDREDS() { return ES_ITN_HUNDREDS(); }
inline const es::WordMap<unsigned __int128>& ITN_ES_SCALES() { return ES_ITN_SCALES(); }
inline const std::vector<std::string>& ITN_ES_KEPT_DIGIT_WORDS() { return ES_ITN_DIGIT_WORDS(); }

// Value of Spanish number words. The text is trimmed but not lower-cased.
// Nothing for an empty text, a word that is not a number word, a text that
// begins or ends with "y", a sum of 0 unless the text is exactly "cero", and a
// value beyond the signed 128-bit range.
std::optional<__int128> itn_es_number_words(std::string_view text);

// True when a word of the text is a hundreds or a scale word.
bool itn_es_has_scale_word(std::string_view text);

// A span of Spanish number words as digits; "cero" to "nueve" stay words.
std::optional<std::string> itn_es_cardinal_tag(std::string_view span);

namespace es {

// A word of one of the four number tables. Every text the parser reads opens
// with one (or with "y"): the taggers use it to turn spans away early.
bool is_number_word(std::string_view word);

}  // namespace es

// The digit of "cero", "un"/"uno"/"una" to "nueve".
std::optional<int> itn_es_digit_word_value(std::string_view word);

}  // namespace txnorm

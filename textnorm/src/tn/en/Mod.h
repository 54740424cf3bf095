// English written-to-spoken number words and the rules that read plain
// numbers, abbreviations, Roman numerals, ranges and symbols.
//
// Number words are lower-case ASCII words joined by single spaces, never a
// hyphen or a comma: 21 -> "twenty one", 1500 -> "one thousand five hundred".
// Every rule (`tn_en_*_expand`) takes one span, trims Unicode white space
// itself and answers with its spoken form or nothing; numbers that do not fit
// the width a rule reads them in give nothing.
// Thread-safe: pure functions over constant tables (the whitelist is built once
// on first use).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

using U128 = unsigned __int128;

// --- Number words ---

// 0 < n < 2000, no "and": 342 -> "three hundred forty two", 1500 -> "fifteen
// hundred". 0 gives the empty text.
std::string en_chunk_words(std::uint32_t n);
// Any signed 64-bit value: 1000001 -> "one million one", -5 -> "minus five".
std::string tn_en_number_to_words(std::int64_t n);
// "and" after the hundreds of the last group: 105 -> "one hundred and five".
// Defined below 2 × 10^21; a larger value gives nothing.
std::optional<std::string> tn_en_number_to_words_and(U128 n);
// The last word made ordinal ("twenty one" -> "twenty first"), "{}th" when it
// has no ordinal form ("zero" -> "zeroth").
std::string en_ordinalize_words(std::string_view words);
std::string tn_en_ordinal_words(std::int64_t n);
// "3/4" -> "three quarters"; "1/2" -> "one half", or "a half" when
// `allow_a_half`. Nothing without "/" or with a side that is no integer.
std::optional<std::string> en_fraction_words(std::string_view text, bool allow_a_half);

// --- Integer parses ---

// Optional single "+" or "-", then one or more ASCII digits; no overflow.
std::optional<std::int64_t> en_parse_i64(std::string_view text);
// One or more ASCII digits and nothing else; no overflow.
std::optional<U128> en_parse_u128(std::string_view text);
std::optional<std::int64_t> en_parse_digits_i64(std::string_view text);
bool en_all_digits(std::string_view text);  // non-empty, ASCII digits only
bool en_all_letters(std::string_view text);  // non-empty, ASCII letters only

// --- Number rules ---

// "2 1/2" -> "two and a half", "3/4" -> "three quarters".
std::optional<std::string> tn_en_fraction_expand(std::string_view span);
// "ABC-123-XYZ" -> "ABC one hundred twenty three, XYZ"; "(555) 123-4567" ->
// "five five five, one two three, four five six seven".
std::optional<std::string> tn_en_digit_groups_expand(std::string_view span);
// "21st" -> "twenty first"; "21th" -> "twenty one th".
std::optional<std::string> tn_en_ordinal_expand(std::string_view span);
// "3.14" -> "three point one four"; "1.5 million" -> "one point five million".
std::optional<std::string> tn_en_decimal_expand(std::string_view span);
// "12,345" -> "twelve thousand three hundred and forty five"; "007" -> "zero
// zero seven" (codes are read digit by digit).
std::optional<std::string> tn_en_cardinal_expand(std::string_view span);

// --- Abbreviations, Roman numerals, ranges, symbols ---

// "Dr." -> "doctor"; dotted capitals "U.S.A" -> "USA".
std::optional<std::string> tn_en_whitelist_expand(std::string_view span);
// "Chapter IV" -> "Chapter four"; "Henry VIII" -> "Henry eighth".
std::optional<std::string> tn_en_section_expand(std::string_view span);
// "mid-1990s", "2+3", "3x4", "$5-$10", "5-10 kg", "1990-1995".
std::optional<std::string> tn_en_range_expand(std::string_view span);
// One token with symbols: "AT&T" -> "AT and T", "#1" -> "hash one".
std::optional<std::string> tn_en_symbol_expand(std::string_view span);

}  // namespace txnorm

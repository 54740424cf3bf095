// English number words: the plain parser (the one every English tagger reads
// numbers with), the paired parser that also reads runs of numbers below one
// hundred as digit groups ("nineteen eighty four" -> 1984), and the cardinal
// tagger that writes a whole span as digits.
//
//   itn_en_cardinal_parse("one hundred and five")          -> 105
//   itn_en_cardinal_parse_paired("nineteen eighty four")   -> 1984
//   itn_en_cardinal_tag("minus five", itn_en_cardinal_parse) -> "-5"
//
// Values are signed 128-bit; a value that leaves that range is no match.
// Thread-safe: the word tables are built once on first use, then only read.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "textnorm/src/lib/Rules.h"

namespace txnorm {

// "zero" to "nineteen".
const std::unordered_map<std::string_view, std::int64_t>& ITN_EN_UNITS();
// "twenty" to "ninety".
const std::unordered_map<std::string_view, std::int64_t>& ITN_EN_TENS();
// "hundred" to "sextillion", "lakh" and "crore".
const std::unordered_map<std::string_view, __int128>& ITN_EN_SCALES();

// The words of an already lower-cased text, without "a" and "and"; each word
// is a piece of `lowered`.
std::vector<std::string_view> itn_en_number_words(std::string_view lowered);

// True for a lower-case word the plain parser reads: a digit word, a word of
// the three tables, "a" or "and".
bool itn_en_is_number_word(std::string_view lowered_word);

// True when the first word of pure-ASCII text is a number word or one of `also`;
// taggers whose answers begin with a number use it to turn other spans away.
bool itn_en_starts_with_number_word(std::string_view ascii_text, std::initializer_list<std::string_view> also = {});

// True when every word of pure-ASCII text is a number word or one of `also`;
// with `except_last`, the last word is not looked at.
bool itn_en_all_number_words(std::string_view ascii_text, std::initializer_list<std::string_view> also = {},
                             bool except_last = false);

// '0' for "zero", "o" and "oh", '1' to '9' for "one" to "nine"; else nothing.
std::optional<char> itn_en_digit_word_value(std::string_view word);

std::optional<__int128> itn_en_cardinal_parse(std::string_view text);
std::optional<__int128> itn_en_cardinal_parse_paired(std::string_view text);
std::optional<__int128> itn_en_cardinal_parse_words(const std::vector<std::string_view>& words);

// True unless an "and" among the (lower-case) words stands first, last or
// after a word that is not a scale word: "one hundred and five" joins one
// number, "three and four" or "and twelve" do not.
bool itn_en_and_joins_numbers(const std::vector<std::string_view>& words);

// Appends the digit of each word; every word must be a digit word.
void itn_en_digit_words_append(const std::vector<std::string_view>& words, std::string& out);
void itn_en_digit_words_append_paired(const std::vector<std::string_view>& words, std::string& out);

// The decimal forms of the values, concatenated ({19, 84} -> "1984").
std::string itn_en_concat_numbers(const std::vector<__int128>& values);

std::optional<std::string> itn_en_cardinal_tag(std::string_view span, NumberParser parser);
std::optional<std::string> itn_en_cardinal_tag_plain(std::string_view span);
std::optional<std::string> itn_en_cardinal_tag_paired(std::string_view span);

}  // namespace txnorm

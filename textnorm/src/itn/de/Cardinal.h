// German number words: the compound splitter (dreihundertfünfundzwanzig ->
// drei hundert fünf und zwanzig), the number-word parser every German tagger
// reads numbers with, and the cardinal tagger of the cascade.
// Thread-safe: the word tables are built once on first use, then only read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "textnorm/src/itn/de/Tables.h"

namespace txnorm {

// The parser's tables are the German spoken-to-written word tables.
inline const WordMap<unsigned __int128>& ITN_DE_SCALES() { return DE_ITN_SCALE_WORDS(); }
inline const WordMap<std::uint64_t>& ITN_DE_UNITS() { return DE_ITN_NUMBER_WORDS(); }
inline const WordMap<std::uint64_t>& ITN_DE_TENS() { return DE_ITN_TENS_WORDS(); }

// "null" to "neun" with the forms of one: a span that is exactly one of them
// stays a word.
const std::vector<std::string>& ITN_DE_KEPT_DIGIT_WORDS();

// The words of the text joined by single blanks, every written-together number
// cut into its parts; a hyphen counts as white space. A word that cannot be
// cut whole is kept as it stood.
std::string itn_de_split_compounds(std::string_view text);

// Value of a German number phrase (lower case). Nothing when a word is not a
// number word, for a lone scale word, for the value 0, and when the value
// leaves the signed 128-bit range.
std::optional<__int128> itn_de_cardinal_parse(std::string_view text);

// The same values reached without the fast screening of each word's first two
// bytes; kept to check the parser against.
std::optional<__int128> itn_de_cardinal_parse_reference(std::string_view text);

// A span of German number words as digits ("minus fünf" -> "-5"); single
// numbers from null to neun come back as the lower-cased word.
std::optional<std::string> itn_de_cardinal_tag(std::string_view span);

// The same answers reached without the fast screening (of the first word and,
// in the parser, of every word); kept to check the tagger against.
std::optional<std::string> itn_de_cardinal_tag_reference(std::string_view span);

namespace de {

// True when a word of the text, after compound splitting, is a scale word of a
// million or more. A number written before a trailing scale word ("zwei
// millionen") is only a multiplier of that word when it holds no such group.
bool has_large_scale_group(std::string_view text);

// False when the text's first word (cut at white space and hyphens) is two
// bytes or more and no number word or number part begins with its first two
// bytes: then the number parser fails on the text, on its first word alone and
// on the compound split of that word. True when the text has no word.
bool first_word_may_start_number(std::string_view text);

// The same answer found by reading the first word whole.
bool first_word_may_start_number_reference(std::string_view text);

// The number of an amount or a quantity: the parser's value, and 100 or 1000
// for a lone "hundert" or "tausend" before a currency or unit ("hundert
// dollar" is $100), which the parser alone does not read as a number.
std::optional<__int128> amount_value(std::string_view text);

}  // namespace de

}  // namespace txnorm

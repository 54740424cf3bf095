// Hindi number words and what every Hindi rewriter shares: the words for 0 to
// 99, the scale words (सौ to अरब), the fraction words that may open a number
// (सवा, साढ़े, डेढ़, ढाई, पौन/पौने/पौना), the parser that values a list of words,
// Devanagari digit writers, and the cardinal rewriter of the Hindi pipeline,
// which writes every remaining run of number words as Devanagari digits.
// Words are compared byte for byte in the nukta-decomposed form the pipeline
// hands over (ड़ is U+0921 U+093C).
// Thread-safe: pure functions over constant tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace txnorm {

// A token with one trailing ASCII mark ("!", ",", ".", ":", ";", "?") split off.
struct HiToken {
  std::string_view word;
  std::string_view punctuation;  // empty or one character
};

// The value (0 to 99) of a number word.
std::optional<std::int64_t> itn_hi_number_value(std::string_view word);

// The value of a scale word: सौ 100, हजार/हज़ार 1000, लाख 10^5, करोड़ 10^7, अरब 10^9.
std::optional<std::int64_t> itn_hi_scale_word_value(std::string_view word);

bool itn_hi_is_fraction_word(std::string_view word);

// A number word, a scale word or a fraction word.
bool itn_hi_is_number_like(std::string_view word);

// Value of a non-empty list of number and scale words (no fraction word).
// Nothing when a word does not belong or the value leaves the 64-bit range.
std::optional<std::int64_t> itn_hi_parse_words(const std::vector<std::string_view>& words);

// The smallest scale value among the words; 1 when none is a scale word.
std::int64_t itn_hi_smallest_scale(const std::vector<std::string_view>& words);

// Like itn_hi_parse_words, but the first word may be a fraction word
// (सवा लाख 125000, ढाई सौ 250, पौने दो सौ 175).
std::optional<std::int64_t> itn_hi_parse_with_fraction(const std::vector<std::string_view>& words);

// The value in Devanagari digits, no grouping; "-" before a negative value.
std::string itn_hi_devanagari_number(std::int64_t value);

std::vector<HiToken> itn_hi_split_trailing_punct(const std::vector<std::string_view>& tokens);

// Values of the words that are number words below ten, in order; others skipped.
std::vector<int> itn_hi_digit_word_values(const std::vector<std::string_view>& words);

// Digit writers. Every value must be 0 to 9 (the callers take them from parsed numbers).
std::string itn_hi_digits_to_devanagari(const std::vector<int>& digits);
void itn_hi_append_devanagari_digits(const std::vector<int>& digits, std::string& out);
// `digits` holds ASCII digits only.
void itn_hi_ascii_digits_to_devanagari(std::string_view digits, std::string& out);
// Appends the text with every ASCII digit replaced by its Devanagari digit.
void itn_hi_localize_digits(std::string_view text, std::string& out);

// "७:०५", or "१०:००:०९" with seconds: hour without padding, the rest two digits.
std::string itn_hi_clock_text(std::int64_t hour, std::int64_t minute, bool has_seconds = false,
                              std::int64_t second = 0);

bool itn_hi_is_minute_word(std::string_view word);
bool itn_hi_is_second_word(std::string_view word);
// One of the 29 measure words before which a number is no time.
bool itn_hi_is_unit_word(std::string_view word);

// The cardinal pass: every run of number words (at most 15 tokens) that parses
// becomes Devanagari digits; white space runs become single blanks.
std::string itn_hi_cardinal_tag(std::string_view text);

}  // namespace txnorm

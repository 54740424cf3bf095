// German written-to-spoken number words and the rules that read abbreviations,
// ordinals, decimals and plain numbers.
//
// Words are lower-case ASCII without umlauts or sharp s ("fuenf", "dreissig"):
// solid compounds below a thousand ("einhunderteinundzwanzig"), groups joined by
// single spaces at and above ("zwei millionen fuenfhunderttausend"). The
// groups end at "billionen": a magnitude of 10^15 or more has no reading, and
// every rule that meets one gives nothing, so a later rule or the unchanged
// text applies.
// Thread-safe: pure functions over constant tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

// 1..99 as one compound: 21 -> "einundzwanzig".
std::string tn_de_below_hundred(std::uint32_t value);
// 0..999 as one compound; 0 gives the empty text.
std::string tn_de_below_thousand(std::uint32_t value);
// n >= 1; nothing at 10^15 or more.
std::optional<std::string> tn_de_positive_to_words(std::uint64_t n);
// 0 -> "null", -5 -> "minus fuenf"; nothing for a magnitude of 10^15 or more.
std::optional<std::string> tn_de_number_to_words(std::int64_t value);
// Every ASCII digit of the text as its word, single spaces between: "3,14" ->
// "drei eins vier".
std::string tn_de_digit_words(std::string_view text);
// The -ter form of the day of a month: 1 -> "erster", 31 -> "einunddreissigster".
std::string tn_de_ordinal_words(std::uint32_t value);

// "z.B." -> "zum beispiel" (exact, case-sensitive).
std::optional<std::string> tn_de_whitelist_expand(std::string_view span);
// "3." -> "dritte", "21." -> "einundzwanzigste".
std::optional<std::string> tn_de_ordinal_expand(std::string_view span);
// "3,14" -> "drei komma eins vier", "2,5 millionen" -> "zwei komma fuenf millionen".
std::optional<std::string> tn_de_decimal_expand(std::string_view span);
// "1.000.000" -> "eine million", "-42" -> "minus zweiundvierzig".
std::optional<std::string> tn_de_cardinal_expand(std::string_view span);

// The scale words a decimal or an amount may end with, longest form first.
inline constexpr std::string_view DE_SCALE_WORDS[] = {"billiarden", "billiarde", "billionen", "billion", "milliarden",
                                                      "milliarde",  "millionen", "million",   "tausend"};

}  // namespace txnorm

// Hindi written-to-spoken number words, in romanised Hindi with the Indian
// grouping (12 345 678 -> "ek crore teis lakh paintaalees hazaar chhah sau
// athahattar"), and the rules that read abbreviations, ordinals, decimals and
// plain numbers.
//
// "arab" stands for 10^11 and "kharab" for 10^13; values from 10^9 are read
// as hundreds of crores ("ek sau crore"), and the largest counts of "kharab"
// with repeated "sau", so every 64-bit value has a reading.
// Thread-safe: pure functions over constant tables (the whitelist is built
// once on first use).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "textnorm/src/tn/shared/TnFamilies.h"

namespace txnorm {

// 0 -> "shunya", -7 -> "rhin saat", 250000 -> "do lakh pachaas hazaar".
std::string tn_hi_number_to_words(std::int64_t value);
// n >= 1; 0 gives the empty text.
std::string tn_hi_positive_to_words(std::uint64_t n);
// A group count: below 100 one word, above with "sau" ("baarah sau chautees").
std::string tn_hi_hundreds_words(std::uint64_t value);
// Every ASCII digit of the text as its word: "0.25" -> "shunya do paanch".
std::string tn_hi_digit_words(std::string_view text);

// "rhin" before a negative number, "dashmlav" for the decimal point.
inline constexpr NumberReading HI_NUMBER_READING = {&tn_hi_number_to_words, "rhin", "dashmlav", Language::hi};

// "Dr." -> "daaktor" (exact, case-sensitive).
std::optional<std::string> tn_hi_whitelist_expand(std::string_view span);
// "1st" -> "pehla", "11th" -> "gyaarahvaan", "5vaan" -> "paanchvaan".
std::optional<std::string> tn_hi_ordinal_expand(std::string_view span);
// "3.14" -> "teen dashmlav ek chaar", "2.5 crore" -> "do dashmlav paanch crore".
std::optional<std::string> tn_hi_decimal_expand(std::string_view span);
// "1,00,000" -> "ek lakh", "-12" -> "rhin baarah".
std::optional<std::string> tn_hi_cardinal_expand(std::string_view span);

// The scale words an amount or a decimal may end with, in the order tried.
inline constexpr std::string_view HI_SCALE_WORDS[] = {"crore", "lakh", "hazaar"};

}  // namespace txnorm

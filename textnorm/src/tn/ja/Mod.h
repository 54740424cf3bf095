// Japanese written-to-spoken number words in romanised readings, grouped by
// four digits ("man" 10^4, "oku" 10^8) with the sound changes of the hundreds
// and thousands ("sanbyaku", "roppyaku", "hassen"), and the rules that read
// abbreviations, telephone numbers, ordinals, decimals and plain numbers.
//
// Readings are defined below 10^16; a magnitude of 10^16 or more (up to the
// most negative 64-bit value) is read digit by digit, after "mainasu" when
// negative, so every 64-bit value has a reading.
// Thread-safe: pure functions over constant tables (the whitelist is built
// once on first use).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "textnorm/src/tn/shared/TnFamilies.h"

namespace txnorm {

// 0..9999; 0 gives the empty text: 1234 -> "sen ni hyaku san juu yon".
std::string tn_ja_group_to_words(std::uint32_t n);
// n < 10^16; 0 gives the empty text: 10^12 -> "ichi man oku".
std::string tn_ja_unsigned_to_words(std::uint64_t n);
// 0 -> "zero", -5 -> "mainasu go".
std::string tn_ja_number_to_words(std::int64_t n);

// "mainasu" before a negative number, "ten" for the decimal point.
inline constexpr NumberReading JA_NUMBER_READING = {&tn_ja_number_to_words, "mainasu", "ten", Language::ja};

// "Dr." -> "dokutaa" (exact, case-sensitive).
std::optional<std::string> tn_ja_whitelist_expand(std::string_view span);
// "03-1234-5678" -> "zero san, ichi ni san yon, go roku nana hachi".
std::optional<std::string> tn_ja_telephone_expand(std::string_view span);
std::vector<std::string> tn_ja_phone_groups(std::string_view text);
// "第3" and "3rd" -> "dai san".
std::optional<std::string> tn_ja_ordinal_expand(std::string_view span);
// "3.14" -> "san ten ichi yon", "2.5man" -> "ni ten go man".
std::optional<std::string> tn_ja_decimal_expand(std::string_view span);
// "1,000,000" -> "hyaku man", "-42" -> "mainasu yon juu ni".
std::optional<std::string> tn_ja_cardinal_expand(std::string_view span);

// The romanised scale words an amount or a decimal may end with, in the
// order tried.
inline constexpr std::string_view JA_SCALE_WORDS[] = {"oku", "man"};

}  // namespace txnorm

// Chinese written-to-spoken number readings in romanised Mandarin without tone
// marks (1005 -> "yi qian ling wu", -20 -> "fu er shi"), grouped by four
// digits with a word for every scale ("wan" 10^4, "yi" 10^8, "zhao" 10^12,
// "jing" 10^16), so every 64-bit value has a reading; and the rules that read
// abbreviations, telephone numbers, ordinals, decimals and plain numbers.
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

// 0..9999; 0 gives the empty text: 1010 -> "yi qian ling yi shi", 15 -> "shi wu".
std::string tn_zh_group_words(std::uint32_t n);
// n >= 1: 10^8 + 5 -> "yi yi ling wu".
std::string tn_zh_unsigned_words(std::uint64_t n);
// 0 -> "ling", -5 -> "fu wu".
std::string tn_zh_number_to_words(std::int64_t value);
// Every ASCII digit of the text as its word: "2024" -> "er ling er si".
std::string tn_zh_digit_words(std::string_view text);

// "fu" before a negative number, "dian" for the decimal point.
inline constexpr NumberReading ZH_NUMBER_READING = {&tn_zh_number_to_words, "fu", "dian", Language::zh};

// "Dr." -> "boshi" (exact, case-sensitive).
std::optional<std::string> tn_zh_whitelist_expand(std::string_view span);
// "(010) 1234-5678" -> "ling yi ling, yi er san si, wu liu qi ba"; a leading
// "+" is read "jia".
std::optional<std::string> tn_zh_telephone_expand(std::string_view span);
std::vector<std::string> tn_zh_digit_groups(std::string_view text);
// "第3" and "3rd" -> "di san".
std::optional<std::string> tn_zh_ordinal_expand(std::string_view span);
// "3.14" -> "san dian yi si", "1.5wan" -> "yi dian wu wan".
std::optional<std::string> tn_zh_decimal_expand(std::string_view span);
// "1,234" -> "yi qian er bai san shi si", "-5" -> "fu wu".
std::optional<std::string> tn_zh_cardinal_expand(std::string_view span);

// The romanised scale words an amount or a decimal may end with, in the
// order tried.
inline constexpr std::string_view ZH_SCALE_WORDS[] = {"yi", "wan"};

}  // namespace txnorm

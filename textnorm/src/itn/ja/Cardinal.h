// Japanese numbers in kanji numerals (一万二千三百四十五 -> 12345) and the
// cardinal pass, which rewrites every kanji number left in a text as Western
// digits with "," between groups of three (今日は二十人 -> 今日は20人).
//
// Numeral characters are exactly 〇 零 一 … 九, the places 十 百 千 and the
// scales 万 億 兆; no Western digit, kana reading or formal numeral counts.
// Values are signed 64-bit; the grammar tops out at 9,999,999,999,999,999.
// Thread-safe: no state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

// One of the seventeen numeral characters.
bool itn_ja_is_numeral(char32_t c);

// The value of a digit character (〇 零 一 … 九), or nothing for any other.
std::optional<int> itn_ja_digit_value(char32_t c);

// Start of the maximal run of numeral characters that ends at `end`
// (`end` itself when the character before it is no numeral).
std::size_t itn_ja_numeral_run_start(std::u32string_view chars, std::size_t end);

// End of the maximal run of numeral characters that starts at `start`.
std::size_t itn_ja_numeral_run_end(std::u32string_view chars, std::size_t start);

// A non-empty run of numeral characters standing for a number below 10,000:
// 千, 百, 十 in that order, each with at most one digit before it, and at most
// one bare digit at the end (二千三百四十五, 千二, 〇). Nothing otherwise.
std::optional<std::int64_t> itn_ja_cardinal_group(std::u32string_view chars);

// The value of a text made only of numeral characters, scales in the order
// 兆, 億, 万 (三億五千万 -> 350000000, 兆 -> 10^12). Nothing for an empty text,
// any other character, or an arrangement outside the grammar (一二, 万億).
std::optional<std::int64_t> itn_ja_cardinal_value(std::string_view text);
std::optional<std::int64_t> itn_ja_cardinal_value(std::u32string_view chars);

// Decimal digits with "," between groups of three (1005 -> "1,005"; 0 -> "0").
std::string itn_ja_cardinal_format(std::int64_t value);

// Rewrites every maximal run of numeral characters whose value parses with
// itn_ja_cardinal_format; runs that do not parse stay as they are.
std::string itn_ja_cardinal_tag(std::string_view text);

}  // namespace txnorm

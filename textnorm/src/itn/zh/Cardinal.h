// Chinese numbers in Chinese numerals, everyday and formal forms
// (一千二百三十四, 两万, 壹佰零伍), and the cardinal pass, the last of the
// Chinese passes, which rewrites every numeral run left in a text
// (我有三万块 -> 我有3万块, 一千二百三十四 -> 1,234).
//
// Values are signed 64-bit; the grammar cannot go beyond 10^16.
// Thread-safe: no state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

// One of the 35 numeral characters: the digit characters, 十 拾 百 佰 千 仟
// and the scales 万 萬 亿 億.
bool itn_zh_is_numeral(char32_t c);

// The value of one of the 25 digit characters (〇 零 一 壹 二 两 兩 贰 貳 …
// 九 玖), or nothing for any other character.
std::optional<int> itn_zh_digit_value(char32_t c);

// Maximal numeral runs ending at / starting at an index (see the Japanese
// twins in itn/ja/Cardinal.h).
std::size_t itn_zh_numeral_run_start(std::u32string_view chars, std::size_t end);
std::size_t itn_zh_numeral_run_end(std::u32string_view chars, std::size_t start);

// A number below 10,000: [d]千 [零] [d]百 [零] [d]十 [d], one leading 零
// skipped, 零 alone is 0 (一百零五 -> 105, 一百一 -> 101).
std::optional<std::int64_t> itn_zh_small_value(std::u32string_view chars);

// The value of a text made only of numeral characters, with at least one
// that is not a scale (万一 -> 10001, 一万二 -> 10002, 一万亿 -> 10^12).
std::optional<std::int64_t> itn_zh_cardinal_value(std::string_view text);
std::optional<std::int64_t> itn_zh_cardinal_value(std::u32string_view chars);

// itn_zh_cardinal_value in plain decimal digits.
std::optional<std::string> itn_zh_cardinal_digits(std::string_view text);

// Decimal digits with "," between groups of three, "-" before a negative
// value (1234567 -> "1,234,567", 0 -> "0").
std::string itn_group_thousands(std::int64_t value);

// A numeral run as the cardinal pass writes it: grouped digits, or a count
// followed by the scale character it ends with (三万 -> "3万", 三万五千 ->
// "35,000", 一千二百亿 -> "1,200亿").
std::optional<std::string> itn_zh_numeral_run(std::string_view text);
std::optional<std::string> itn_zh_numeral_run(std::u32string_view chars);

// The same for ordinals: plain digits, a kept final scale character, and a
// scale alone counting once (第万 -> 第1万).
std::optional<std::string> itn_zh_ordinal_number(std::string_view text);
std::optional<std::string> itn_zh_ordinal_number(std::u32string_view chars);

// The cardinal pass.
std::string itn_zh_cardinal_tag(std::string_view text);

}  // namespace txnorm

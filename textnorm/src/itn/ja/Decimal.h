// Japanese spoken decimals: integer part in kanji numerals, "点", then the
// fractional digits one by one (三点一四 -> 3.14, マイナス零点五 -> -0.5).
// Thread-safe: no state.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

// The eleven kanji digits 〇 零 一 … 九 (no place characters).
bool itn_ja_is_kanji_digit(char32_t c);

// Each kanji digit as its ASCII digit, in order ('〇五' -> "05"). The caller
// passes kanji digits only.
std::string itn_ja_kanji_digits(std::u32string_view chars);

struct ItnJaDecimalMatch {
  std::string written;
  std::size_t consumed = 0;  // bytes of the input read: integer part, "点" and digits
};

// One decimal at the very start of `text`: everything before the first "点"
// must be a kanji number, and at least one kanji digit must follow it.
std::optional<ItnJaDecimalMatch> itn_ja_decimal_at(std::string_view text);

// The decimal pass: every decimal, with an optional "マイナス" before it.
std::string itn_ja_decimal_tag(std::string_view text);

}  // namespace txnorm

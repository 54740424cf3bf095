// Chinese spoken decimals: integer part in Chinese numerals, "点" or "點",
// then the fractional digits one by one, with an optional "负"/"負" before
// (三点一四 -> 3.14, 一万点五 -> 10,000.5, 负零点五 -> -0.5). Unlike the
// Japanese decimal, the integer part is grouped by thousands.
// Thread-safe: no state.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

// Each digit character (zero and the formal forms included) as its ASCII
// digit, in order (零五 -> "05", 两 -> "2"). The caller passes digit
// characters only; multipliers and scales are not digits here.
std::string itn_zh_decimal_digits(std::u32string_view chars);

struct ItnZhDecimalMatch {
  std::string written;
  std::size_t consumed = 0;  // bytes of the input read: integer part, marker and digits
};

// One decimal at the very start of `text`.
std::optional<ItnZhDecimalMatch> itn_zh_decimal_at(std::string_view text);

// The decimal pass.
std::string itn_zh_decimal_tag(std::string_view text);

}  // namespace txnorm

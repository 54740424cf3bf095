// French decimals: "trois virgule quatorze" -> "3,14", "mille deux cents
// virgule cinq" -> "1 200,5", and numbers ending in a large scale word:
// "deux virgule cinq millions" -> "2,5 millions", "deux millions" -> "2 millions".
// Thread-safe: no state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

std::optional<std::string> itn_fr_decimal_tag(std::string_view span);

// The comma form of a lower-cased, trimmed decimal phrase: integer part grouped
// by three from the right, fractional digits by three from the left, an
// optional "moins " in front ("-3,5") and an optional integer part (",5").
std::optional<std::string> itn_fr_decimal_compose(std::string_view text);

// An integer part that may be zero: "zero"/"zéro" 0, otherwise the number
// words; nothing for an empty text or a value outside the signed 64-bit range.
std::optional<std::int64_t> itn_fr_integer_or_zero(std::string_view text);

namespace fr {

// The decimal tagger on a text that is already lower-cased and trimmed, for
// the taggers that read a decimal inside their own span.
std::optional<std::string> decimal_tag_lowered(std::string_view text);

}  // namespace fr

}  // namespace txnorm

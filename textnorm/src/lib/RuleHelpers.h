// Small helpers the language rules share: digit-by-digit readers and the
// German year reader.
// Thread-safe: pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "textnorm/src/lib/Rules.h"

namespace txnorm {

using Int128 = __int128;

// Decimal digits of a value, "-" first when it is negative; no grouping.
std::string to_decimal(Int128 value);

// At least two digits after the sign: "05" for 5, "-05" for -5.
std::string to_decimal_pad2(Int128 value);

// A single non-negative digit with a "0" in front ("05"); any other value as
// to_decimal gives it ("-5", "12").
std::string to_decimal_pad_digit(Int128 value);

// The English / Spanish names of the text's ASCII digits, in order, joined by
// single spaces; every other character is dropped ("a1b2" -> "one two").
std::string en_digits_spoken(std::string_view text);
std::string es_digits_spoken(std::string_view text);

// The year (1000 to 9999) a German spoken year denotes, read with the German
// cardinal parser and number-word splitter of `rules`; nothing without them.
std::optional<int> itn_de_year_value(std::string_view text, const RuleSet& rules = installed_rules());

// The same answers through word lists, without the list-free reading.
std::optional<int> itn_de_year_value_reference(std::string_view text, const RuleSet& rules = installed_rules());

}  // namespace txnorm

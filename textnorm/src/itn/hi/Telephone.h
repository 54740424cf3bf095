// Hindi telephone numbers: neighbouring Devanagari digit tokens (written by the
// cardinal pass before) are joined into one number of at least four digits; a
// leading plus word gives a two-digit country code (प्लस ९१ ९८७६५४३२१० ->
// +९१ ९८७६५४३२१०); English digit words spelled in Latin letters are read too.
// Thread-safe: pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace txnorm {

// The Devanagari digit of "zero" to "nine" (lower case only).
std::optional<std::string> itn_hi_english_digit_value(std::string_view word);

// The digit tokens that follow one another from `position`, concatenated, and
// how many tokens they took; nothing when they hold fewer than four digits.
std::optional<std::pair<std::string, std::size_t>> itn_hi_collect_digit_tokens(
    const std::vector<std::string_view>& tokens, std::size_t position);

std::string itn_hi_telephone_tag(std::string_view text);

}  // namespace txnorm

// Spoken strings of digits and two-digit numbers, such as telephone numbers,
// as digits in pairs: "zéro six douze trente-quatre cinquante-six
// soixante-dix-huit" -> "06 12 34 56 78"; "double" and "triple" repeat the
// digit after them. Nine digits get a leading 0.
// Thread-safe: no state.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

std::optional<std::string> itn_fr_digit_groups_tag(std::string_view span);

}  // namespace txnorm

// English fractions: "three quarters" -> "3/4", "five hundredths" -> "5/100".
// Thread-safe: no state.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

std::optional<std::string> itn_en_fraction_tag(std::string_view span);

}  // namespace txnorm

#pragma once
// Parses a whole text as a double in C-locale number syntax ("12", "-0.5",
// "1e3", "inf", "nan"): none when any character is left over or the text is
// empty or starts with white space. Thread-safe.
#include <optional>
#include <string_view>

namespace zorel::diagnostics_internal {

std::optional<double> parseWholeDouble(std::string_view text);

}  // namespace zorel::diagnostics_internal

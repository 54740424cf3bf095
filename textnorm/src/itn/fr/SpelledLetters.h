// Spelled French letter names as the capital letters they name, run together:
// "a bé cé" -> "ABC", "double vé i grec" -> "WY". A single letter is left alone.
// Thread-safe: no state.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

std::optional<std::string> itn_fr_electronic_tag(std::string_view span);

}  // namespace txnorm

// Spoken French punctuation and symbol names as their symbols: "point
// d'interrogation" -> "?", "guillemet ouvrant" -> "«", "arobase" -> "@".
// The whole span must be the name.
// Thread-safe: no state besides the name list of Tables.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

std::optional<std::string> itn_fr_punctuation_tag(std::string_view span);

}  // namespace txnorm

// French clock times, written to spoken in the 24-hour style: "14h30" and
// "14:30" -> "quatorze heures trente", "12h" -> "midi", "0:15" -> "minuit
// quinze". The hour always takes "heures", also at one ("un heures").
// Thread-safe: pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

std::optional<std::string> tn_fr_time_expand(std::string_view span);
std::string tn_fr_time_words(std::uint32_t hour, std::uint32_t minute);

}  // namespace txnorm

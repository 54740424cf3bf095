// French clock times with a spaced "h": "quatorze heures trente" -> "14 h 30",
// "midi" -> "12 h", "cinq heures moins dix" -> "4 h 50", "trois heures du
// soir" -> "15 h".
// Thread-safe: no state.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

std::optional<std::string> itn_fr_time_tag(std::string_view span);

}  // namespace txnorm

// German clock times, written to spoken: "14:30" -> "vierzehn uhr dreissig",
// "0:00" -> "mitternacht", "12 Uhr" -> "mittag", "14 Uhr 30".
// Thread-safe: pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

std::optional<std::string> tn_de_time_expand(std::string_view span);
std::string tn_de_time_words(std::uint32_t hour, std::uint32_t minute);

}  // namespace txnorm

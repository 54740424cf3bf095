// Hindi clock times, written to spoken in romanised Hindi: "14:30" ->
// "chaudah baj kar tees minat", "3 baje" -> "teen baje", "3 baj kar 15 minat"
// -> "teen baj kar pandrah minat". Midnight is "shunya baje".
// Thread-safe: pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

std::optional<std::string> tn_hi_time_expand(std::string_view span);
std::string tn_hi_time_words(std::uint32_t hour, std::uint32_t minute);

}  // namespace txnorm

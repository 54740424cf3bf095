// Chinese clock times, written to spoken in romanised Mandarin: "3点15分" ->
// "san dian shi wu fen", "14时" -> "shi si dian zheng", "9:05" -> "jiu dian
// ling wu fen".
// Thread-safe: pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

std::optional<std::string> tn_zh_time_expand(std::string_view span);
// "{} dian zheng" on the hour, "{} dian ling {} fen" for minutes 1-9, "{} dian
// {} fen" from 10.
std::string tn_zh_clock_words(std::uint32_t hour, std::uint32_t minute);

}  // namespace txnorm

// English clock times: "seven thirty p m" -> "07:30 p.m.", "quarter to one"
// -> "12:45", "ten to seven" -> "06:50", "seven thirty g m t" -> "07:30 gmt".
// Thread-safe: no state.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

std::optional<std::string> itn_en_time_tag(std::string_view span);

// "HH:MM", then " " and the period, then " " and the zone, each when not empty.
// Hour and minute are padded to at least two digits.
std::string itn_en_time_format(__int128 hour, __int128 minute, std::string_view period,
                               std::string_view zone);

}  // namespace txnorm

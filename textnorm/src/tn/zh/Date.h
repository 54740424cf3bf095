// Chinese dates, written to spoken in romanised Mandarin, year, month, day,
// the year digit by digit: "2024年3月5日" and "March 5, 2024" -> "er ling er si
// nian san yue wu ri", "1980s" -> "yi jiu ba ling nian dai".
// Thread-safe: pure functions over constant tables.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

std::optional<std::string> tn_zh_date_expand(std::string_view span);

}  // namespace txnorm

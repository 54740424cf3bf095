// Japanese dates, written to spoken in romanised words, year first:
// "2024年3月15日", "2024/03/15" and "March 15, 2024" -> "ni sen ni juu yon nen
// san gatsu juu go nichi", "1990s" -> "sen kyuu hyaku kyuu juu nen dai". Days
// 1-10, 14, 20 and 24 have their own readings ("tsuitachi", "hatsuka").
// Thread-safe: pure functions over constant tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

std::optional<std::string> tn_ja_date_expand(std::string_view span);
// 1..31: 1 -> "tsuitachi", 15 -> "juu go nichi".
std::string tn_ja_day_words(std::uint32_t day);
// 1..12: 4 -> "yon gatsu".
std::string tn_ja_month_words(std::uint32_t month);

}  // namespace txnorm

// English ordinals: "twenty first" -> "21st", "one hundredth" -> "100th".
// Thread-safe: the word tables are built once on first use, then only read.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace txnorm {

const std::unordered_map<std::string_view, int>& ITN_EN_ORDINAL_UNITS();   // "zeroth" .. "nineteenth"
const std::unordered_map<std::string_view, int>& ITN_EN_ORDINAL_TENS();    // "twentieth" .. "ninetieth"
const std::unordered_map<std::string_view, int>& ITN_EN_ORDINAL_SCALES();  // "hundredth" .. "billionth"

std::optional<std::string> itn_en_ordinal_tag(std::string_view span);

}  // namespace txnorm

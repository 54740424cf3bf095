// Chinese clock times and durations said with "点"/"點", 分 and 秒
// (三点 -> 3点, 三点半 -> 3点半, 十二点三十分 -> 12:30, 二十分钟 -> 20分钟).
// A "点" followed by plain digits is left for the decimal pass; no range check
// is made on hours or minutes.
// Thread-safe: no state.
#pragma once

#include <string>
#include <string_view>

namespace txnorm {

// The time pass.
std::string itn_zh_time_tag(std::string_view text);

}  // namespace txnorm

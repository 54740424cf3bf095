// Japanese clock times and durations: the kanji number right before "時" and
// before "分" in plain digits (三時十五分 -> 3時15分, 二時間 -> 2時間); a "分"
// followed by "の" is a fraction, not minutes, and stays.
// Thread-safe: no state.
#pragma once

#include <string>
#include <string_view>

namespace txnorm {

// The time pass.
std::string itn_ja_time_tag(std::string_view text);

}  // namespace txnorm

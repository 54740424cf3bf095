// Japanese dates: short weekday names, ranges with a wave dash and the kanji
// number before each date unit in digits, keeping the unit
// (二千二十四年三月五日火曜日 -> 2024年3月5日(火), 三から五日 -> 3〜5日).
// Thread-safe: no state.
#pragma once

#include <string>
#include <string_view>

namespace txnorm {

// Rewrites the kanji number directly before every occurrence of `marker`
// (non-empty) in plain digits; numbers that do not parse stay in kanji.
std::string itn_ja_number_before_marker(std::string_view text, std::string_view marker);

// The date pass.
std::string itn_ja_date_tag(std::string_view text);

}  // namespace txnorm

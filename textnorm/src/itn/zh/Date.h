// Chinese dates: era words normalised, years read digit by digit, months and
// days valued (公元二〇二四年十二月五日 -> 公元2024年12月5日,
// 纪元前 -> 公元前).
// Thread-safe: no state.
#pragma once

#include <string>
#include <string_view>

namespace txnorm {

// Rewrites the numeral run directly before every occurrence of `marker`
// (non-empty) in plain digits; runs that do not parse stay as they are.
std::string itn_zh_number_before_marker(std::string_view text, std::string_view marker);

// The date pass.
std::string itn_zh_date_tag(std::string_view text);

}  // namespace txnorm

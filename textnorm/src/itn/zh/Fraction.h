// Chinese spoken fractions: denominator "分之" numerator, with an optional
// whole part joined by "又", which stays (三分之二 -> 2/3, 一又三分之二 ->
// 1又2/3, 百分之五十 -> 50/100).
// Thread-safe: no state.
#pragma once

#include <string>
#include <string_view>

namespace txnorm {

// The fraction pass.
std::string itn_zh_fraction_tag(std::string_view text);

}  // namespace txnorm

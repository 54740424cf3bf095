// Japanese spoken fractions: denominator "分の" numerator, with an optional
// whole part joined by "と" or "荷" and an optional leading "マイナス"
// (三分の二 -> 2/3, 一と三分の二 -> 1 2/3, マイナス三分の一 -> -1/3).
// Thread-safe: no state.
#pragma once

#include <string>
#include <string_view>

namespace txnorm {

// The fraction pass.
std::string itn_ja_fraction_tag(std::string_view text);

}  // namespace txnorm

// Chinese ordinals: the numeral after every "第" in plain digits, keeping a
// final scale character (第三 -> 第3, 第一百二十 -> 第120, 第三万 -> 第3万).
// Thread-safe: no state.
#pragma once

#include <string>
#include <string_view>

namespace txnorm {

// The ordinal pass.
std::string itn_zh_ordinal_tag(std::string_view text);

}  // namespace txnorm

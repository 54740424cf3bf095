// Japanese ordinals: the kanji number before "番目" or after "第" in plain
// digits, keeping the marker (三番目 -> 3番目, 第二十 -> 第20).
// Thread-safe: no state.
#pragma once

#include <string>
#include <string_view>

namespace txnorm {

// The ordinal pass.
std::string itn_ja_ordinal_tag(std::string_view text);

}  // namespace txnorm

// Hindi money: a run of number words followed by a currency name becomes the
// symbol and the amount in Devanagari digits (पाँच सौ रुपये -> ₹५००,
// पाँच रुपये पचास पैसे -> ₹५.५०, दस डॉलर -> $१०).
// Thread-safe: pure functions over a constant table.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace txnorm {

// Paise at `position`: a run of number words directly followed by पैसे or
// पैसा, written in Devanagari digits, and the tokens used.
std::optional<std::pair<std::string, std::size_t>> itn_hi_paise_after(const std::vector<std::string_view>& tokens,
                                                                       std::size_t position);

std::string itn_hi_money_tag(std::string_view text);

}  // namespace txnorm

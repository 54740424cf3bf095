// Chinese spoken money: an amount in Chinese numerals followed by a currency
// word becomes the currency sign and digits (三百元 -> ¥300, 五十美元 ->
// US$50, 三点五万元 -> ¥3.5万). 公元 and 纪元 are eras, not money.
// Thread-safe: no state.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace txnorm {

// Currency words with their signs, in the order they are rewritten: the
// longer words that contain 元 come before 元 itself.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 7> ZH_ITN_CURRENCIES = {{
    {"印度卢布", "₹"},
    {"美元", "US$"},
    {"欧元", "€"},
    {"英镑", "£"},
    {"韩元", "₩"},
    {"日元", "JPY¥"},
    {"元", "¥"},
}};

// The money pass.
std::string itn_zh_money_tag(std::string_view text);

}  // namespace txnorm

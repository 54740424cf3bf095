// Japanese money, written to spoken in romanised words: "$5.50" -> "go doru go
// juu sento", "¥1000" and "1000円" -> "sen en", "$1.5man" -> "ichi ten go man
// doru". A point, or else a comma, is the decimal separator; there is no
// plural and no "and". The yen has no minor unit, so its fraction is dropped.
// Thread-safe: pure functions over constant tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

struct TnJaCurrency {
  std::string_view major;
  std::string_view minor;  // empty: no minor unit
};

std::optional<std::string> tn_ja_money_expand(std::string_view span);
// An amount without scale word: "5.50", "1,000", ".5".
std::optional<std::string> tn_ja_money_amount(std::string_view amount, const TnJaCurrency& currency);
// "go doru go juu sento", "zero doru".
std::string tn_ja_money_words(std::int64_t major, std::int64_t minor, const TnJaCurrency& currency);

}  // namespace txnorm

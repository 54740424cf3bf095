// Chinese money, written to spoken in romanised Mandarin: "¥12.50" -> "shi er
// yuan wu jiao", "12.5元" -> "shi er yuan wu jiao", "$5.05" -> "wu dian ling wu
// meiyuan", "$1.5wan" -> "yi dian wu wan meiyuan". Only the yuan has minor
// units (jiao, fen); other currencies read their cents as two decimals.
// Thread-safe: pure functions over constant tables.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

struct TnZhCurrency {
  std::string_view major;
  bool minor_units;  // tenths "jiao" and hundredths "fen"
};

std::optional<std::string> tn_zh_money_expand(std::string_view span);
// An amount without scale word: "12.50", "1,000", ".05".
std::optional<std::string> tn_zh_money_amount(std::string_view amount, const TnZhCurrency& currency);

}  // namespace txnorm

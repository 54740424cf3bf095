// French amounts of money, symbol after the amount, comma before the cents:
// "deux euros" -> "2 €", "deux euros et cinquante centimes" -> "2,50 €",
// "cinquante centimes" -> "0,50 €", "deux millions de dollars" -> "2 millions
// de dollars".
// Thread-safe: no state.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

std::optional<std::string> itn_fr_money_tag(std::string_view span);

// The written number of a spoken amount: digits grouped by three with a blank
// from four digits on ("mille" -> "1 000"), a decimal through the decimal
// tagger, "zero"/"zéro" -> "0".
std::optional<std::string> itn_fr_money_amount(std::string_view text);

}  // namespace txnorm

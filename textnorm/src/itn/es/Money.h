// Spanish amounts of money written with a currency symbol first and digits
// ("cinco dólares" -> "$5", "veinte euros con cincuenta céntimos" ->
// "€20,50", "dos punto cinco millones de dólares" -> "$2.5 millones"). Cents
// follow a comma with at least two digits; a scale word is kept as a word.
// Thread-safe: the tables are constants.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace txnorm {

struct EsCurrency {
  std::vector<std::string_view> major;  // major names, in matching order
  std::string_view symbol;
  std::vector<std::string_view> minor;  // minor names, in matching order; may be empty
};

// The ten currencies in matching order.
const std::vector<EsCurrency>& ITN_ES_CURRENCIES();

std::optional<std::string> itn_es_money_tag(std::string_view span);

// The last four forms of the tagger, each on the prepared (lower-cased,
// trimmed) text.
std::optional<std::string> itn_es_money_con_form(std::string_view text);
std::optional<std::string> itn_es_money_major_form(std::string_view text);
std::optional<std::string> itn_es_money_cents_form(std::string_view text);
std::optional<std::string> itn_es_money_minor_form(std::string_view text);

}  // namespace txnorm

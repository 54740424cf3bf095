// English street addresses (United States), written to spoken:
// "1205 N Main St, Springfield, IL 62704" -> "twelve zero five North Main
// Street, Springfield, Illinois six two seven zero four". Only the span search
// asks this rule.
// Thread-safe: pure functions; the word tables are built once on first use.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace txnorm {

std::optional<std::string> tn_en_address_expand(std::string_view span);

// The words of a number reading cut at every " " (empty words kept), each
// standalone "oh" read "zero": "twelve oh five" -> {"twelve", "zero", "five"}.
std::vector<std::string> tn_en_address_words(std::string_view text);

}  // namespace txnorm

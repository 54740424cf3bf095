// French e-mail and web addresses spelled out character by character
// ("ab.cd@ef.gh" -> "a b point c d arobase e f point g h").
// Thread-safe: pure functions over constant tables.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace txnorm {

std::optional<std::string> tn_fr_electronic_expand(std::string_view span);
// Letters lower-cased, digits and "-/:_~" as words, everything else dropped;
// single spaces between.
std::string tn_fr_electronic_symbols(std::string_view text);
std::vector<std::string> tn_fr_spell_pieces(const std::vector<std::string_view>& pieces);
// The pieces between full stops spelled and joined by " point ".
std::string tn_fr_spell_address(std::string_view text);

}  // namespace txnorm

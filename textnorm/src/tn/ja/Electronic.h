// Japanese e-mail and web addresses spelled out in romanised Japanese:
// "j.doe@ab.cd" -> "j dotto d o e atto a b dotto c d", "www.a-1.b" -> "w w w
// dotto a haifun ichi dotto b".
// Thread-safe: pure functions over constant tables.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace txnorm {

std::optional<std::string> tn_ja_electronic_expand(std::string_view span);
// One piece without ".": letters lower-cased, digits and "-/:_~" as words,
// everything else dropped; single spaces between.
std::string tn_ja_electronic_symbols(std::string_view piece);
std::vector<std::string> tn_ja_spell_pieces(const std::vector<std::string_view>& pieces);
// The pieces between dots spelled and joined by " dotto ".
std::string tn_ja_read_address_part(std::string_view text);

}  // namespace txnorm

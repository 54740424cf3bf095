// Spanish e-mail and web addresses spelled out ("ana.g@correo" -> "a n a punto
// g arroba c o r r e o"), and telephone numbers read digit by digit in groups
// ("+34 912 345 678" -> "mas tres cuatro, nueve uno dos, ...").
// Thread-safe: pure functions over constant tables.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace txnorm {

std::optional<std::string> tn_es_electronic_expand(std::string_view span);
// Letters lower-cased, digits and ":_~-/" as words, everything else dropped;
// single spaces between.
std::string tn_es_electronic_symbols(std::string_view text);
std::vector<std::string> tn_es_spell_pieces(const std::vector<std::string_view>& pieces);
// The pieces between dots spelled and joined by " punto ".
std::string tn_es_spell_dotted(std::string_view text);

std::optional<std::string> tn_es_telephone_expand(std::string_view span);
std::vector<std::string> es_phone_digit_groups(std::string_view text);

}  // namespace txnorm

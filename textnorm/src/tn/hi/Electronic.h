// Hindi e-mail and web addresses spelled out with English symbol names and
// Hindi digit words ("a_b@x.in" -> "a underscore b at x dot i n"), and
// telephone numbers read digit by digit in groups ("+91 98765 43210" -> "plus
// nau ek, nau aath saat chhah paanch, chaar teen do ek shunya").
// Thread-safe: pure functions over constant tables.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace txnorm {

std::optional<std::string> tn_hi_electronic_expand(std::string_view span);
// Letters lower-cased, digits and ":_~-/" as words, everything else dropped;
// single spaces between.
std::string tn_hi_spell_piece(std::string_view piece);
std::vector<std::string> tn_hi_spell_pieces(const std::vector<std::string_view>& pieces);
// The pieces between dots spelled and joined by " dot ".
std::string tn_hi_spell_address(std::string_view text);

std::optional<std::string> tn_hi_telephone_expand(std::string_view span);
std::vector<std::string> tn_hi_phone_groups(std::string_view text);

}  // namespace txnorm

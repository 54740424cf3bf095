// German e-mail and web addresses spelled out ("m.x@t.de" -> "m punkt x at t
// punkt d e"), and telephone numbers read digit by digit in groups ("+49 30
// 1234567" -> "plus vier neun, drei null, eins zwei drei vier fuenf sechs
// sieben").
// Thread-safe: pure functions over constant tables.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace txnorm {

std::optional<std::string> tn_de_electronic_expand(std::string_view span);
// One piece between dots: letters lower-cased, digits and ":_~-/" as words,
// everything else dropped; single spaces between.
std::string tn_de_spell_piece(std::string_view piece);
std::vector<std::string> tn_de_spell_pieces(const std::vector<std::string_view>& pieces);
// The pieces between dots spelled and joined by " punkt ".
std::string tn_de_spell_address(std::string_view text);

std::optional<std::string> tn_de_telephone_expand(std::string_view span);
// Runs of digits ended by a space, "(", ")", "-" or "."; other characters are
// skipped without ending a run ("030/123" is one group).
std::vector<std::string> tn_de_phone_groups(std::string_view text);

}  // namespace txnorm

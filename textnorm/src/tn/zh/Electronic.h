// Chinese e-mail and web addresses spelled out: letters one by one, digits as
// Chinese digit words, "." as "dian" ("j.doe@ab.cd" -> "j dian d o e at a b
// dian c d").
// Thread-safe: pure functions over constant tables.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace txnorm {

std::optional<std::string> tn_zh_electronic_expand(std::string_view span);
// A text without ".": letters lower-cased, digits and "-/:_~" as words,
// everything else skipped; single spaces between.
std::string tn_zh_electronic_symbols(std::string_view text);
std::vector<std::string> tn_zh_spell_pieces(const std::vector<std::string_view>& pieces);
// The pieces between dots spelled and joined by " dian ".
std::string tn_zh_electronic_spell(std::string_view text);

}  // namespace txnorm

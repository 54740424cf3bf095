// French ordinals: digits with a superscript marker ("premier" -> "1ᵉʳ",
// "vingt et unième" -> "21ᵉ", "secondes" -> "2ᵈᵉˢ") and centuries in Roman
// numerals ("dix-neuvième siècle" -> "XIXᵉ siècle").
// Thread-safe: no state besides the stem table of Tables.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace txnorm {

std::optional<std::string> itn_fr_ordinal_tag(std::string_view span);

// The cardinal words of an ordinal stem (the ordinal without "ième"):
// "dix-neuv" -> "dix neuf", "cinquant" -> "cinquante", "deux" -> "deux".
// Nothing for an empty stem.
std::optional<std::string> itn_fr_ordinal_cardinal_words(std::string_view stem);

// One piece of a compound stem: the cardinal word of the stem equal to it, the
// piece itself when none is, nothing for an empty piece.
std::optional<std::string> itn_fr_ordinal_stem_piece(
    const std::vector<std::pair<std::string_view, std::string_view>>& stems, std::string_view piece);

}  // namespace txnorm

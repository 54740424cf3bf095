// Spoken French titles of address as their abbreviations with superscript
// letters: "madame" -> "Mᵐᵉ", "monsieur" -> "M.", "docteur" -> "Dʳ".
// Thread-safe: the table is built once on first use and only read afterwards.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace txnorm {

// Eight exact lower-case titles with their abbreviations.
const std::unordered_map<std::string_view, std::string_view>& ITN_FR_TITLES();

std::optional<std::string> itn_fr_title_tag(std::string_view span);

}  // namespace txnorm

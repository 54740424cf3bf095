// French number words: the number-word parser every French tagger reads its
// numbers with ("deux cent quatre-vingt-dix-sept" -> 297, "septante-deux" ->
// 72), and the cardinal tagger that writes a span of number words as digits.
// Thread-safe: no state besides the word tables of Tables.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

// The value of a French number phrase in lower case; hyphens count as blanks
// and " et " links tens and units. Nothing for an empty phrase, a word that is
// not a number word, a value of 0, or a value beyond the signed 128-bit range.
std::optional<__int128> itn_fr_number_words(std::string_view text);

// A span of French number words as digits ("vingt-deux" -> "22", "moins deux
// cents" -> "-200"). Single digits from un to neuf stay words; a span of
// several words needs a scale word or " et ".
std::optional<std::string> itn_fr_cardinal_tag(std::string_view span);

}  // namespace txnorm

// German ordinals from ten upwards as digits with a full stop, keeping a
// leading article or preposition: "der zwanzigste" -> "der 20.", "elfte" ->
// "11."; the ordinals null to neun stay words.
// Thread-safe: pure function over fixed lists.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

std::optional<std::string> itn_de_ordinal_tag(std::string_view span);

// The same answers reached without the screen of the span's last two bytes.
std::optional<std::string> itn_de_ordinal_tag_reference(std::string_view span);

}  // namespace txnorm

// English e-mail and web addresses: "john at example dot com" ->
// "john@example.com", "w w w dot example dot org" -> "www.example.org".
// Thread-safe: no state.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

std::optional<std::string> itn_en_electronic_tag(std::string_view span);

// Spoken address words to written characters ("example dot com" ->
// "example.com"); stops at the first word that cannot belong to an address
// and appends the remaining words unchanged after one space.
std::string itn_en_electronic_convert(std::string_view text);

}  // namespace txnorm

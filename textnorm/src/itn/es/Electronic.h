// Spanish spoken e-mail and web addresses and paths, written as one string
// without spaces ("ana punto pérez arroba correo" -> "ana.pérez@correo"):
// spoken symbols, letter names and digit words become characters, every other
// word is joined unchanged.
// Thread-safe: the tables are constants.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

std::optional<std::string> itn_es_electronic_tag(std::string_view span);

}  // namespace txnorm

// German whitelist: a few spoken phrases written as their usual abbreviation
// ("zum beispiel" -> "z.B.", "doktor Müller" -> "Dr. Müller"), found as whole
// words anywhere in the span; the rest of the span is kept as spoken.
// Thread-safe: the list is built once on first use, then only read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "textnorm/src/itn/de/Tables.h"

namespace txnorm {

// The whitelist pairs in lookup order (the German abbreviation table).
inline const SpokenWrittenPairs& ITN_DE_WHITELIST() { return abbreviation_table(); }

std::optional<std::string> itn_de_whitelist_tag(std::string_view span);

// The same answers reached without the fast screening of first words; kept to
// check the tagger against.
std::optional<std::string> itn_de_whitelist_tag_reference(std::string_view span);

}  // namespace txnorm

// Spanish whitelist: a few spoken words and phrases written as their usual
// abbreviation ("doctora" -> "Dra.", "estados unidos" -> "EE. UU."). A phrase
// found between boundaries (blank, comma, period) anywhere in the span is
// replaced once; the rest of the span comes back lower-cased.
// Thread-safe: the list is built once on first use, then only read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "textnorm/src/itn/es/Tables.h"

namespace txnorm {

inline const es::SpokenWrittenPairs& ITN_ES_WHITELIST() { return ES_ITN_WHITELIST(); }

std::optional<std::string> itn_es_whitelist_tag(std::string_view span);

}  // namespace txnorm

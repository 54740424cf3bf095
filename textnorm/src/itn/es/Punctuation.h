// Spanish spoken punctuation: a span that is exactly a punctuation name
// ("dos puntos", "signo de interrogación") becomes its mark. It runs before
// the number taggers so that "dos puntos" is a colon, not a number and a word.
// Thread-safe: the list is built once on first use, then only read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "textnorm/src/itn/es/Tables.h"

namespace txnorm {

inline const es::SpokenWrittenPairs& ITN_ES_PUNCTUATION() { return ES_ITN_PUNCTUATION(); }

std::optional<std::string> itn_es_table_tag(std::string_view span);

}  // namespace txnorm

// The German spoken-to-written word tables: abbreviations, number words,
// tens, scale words and punctuation names. Keys are lower case UTF-8 and are
// compared byte for byte (no folding of umlauts or ß).
// Thread-safe: each table is built once on first use (a function-local static,
// so concurrent first callers wait for the one build) and only read afterwards.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "textnorm/src/lib/WordTables.h"

namespace txnorm {

// Eleven (spoken, written) abbreviation pairs in lookup order ("zum beispiel" -> "z.B.").
const SpokenWrittenPairs& abbreviation_table();

// Scale words to their values, "hundert" 100 up to "trillionen" 10^18; 12 entries.
const WordMap<unsigned __int128>& DE_ITN_SCALE_WORDS();

// "null" to "neunzehn", with the four forms of one; 23 entries.
const WordMap<std::uint64_t>& DE_ITN_NUMBER_WORDS();

// "zwanzig" to "neunzig", with both spellings of thirty; 9 entries.
const WordMap<std::uint64_t>& DE_ITN_TENS_WORDS();

// Nine (spoken name, mark) pairs in lookup order ("fragezeichen" -> "?").
const SpokenWrittenPairs& DE_ITN_PUNCTUATION();

// The word-table place of the German cascade: a span that is exactly one of
// the punctuation names becomes its mark ("Fragezeichen" -> "?").
std::optional<std::string> itn_de_word_table_tag(std::string_view span);

}  // namespace txnorm

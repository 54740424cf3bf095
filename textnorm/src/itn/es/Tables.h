// The Spanish spoken-to-written word tables: number words, tens, hundreds,
// scale words (long scale), the digit words a cardinal keeps as spoken, the
// whitelist and the spoken punctuation names. Keys are lower case UTF-8 with
// their accents and are compared byte for byte (no accent folding).
// Thread-safe: each table is built once on first use (a function-local static,
// so concurrent first callers wait for the one build) and only read afterwards.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "textnorm/src/lib/WordTables.h"

namespace txnorm {

namespace es {

using txnorm::SpokenWrittenPairs;
using txnorm::TextHash;
using txnorm::WordMap;

}  // namespace es

// "cero" to "veintinueve" with every form of one and twenty-one; 34 entries.
const es::WordMap<std::uint64_t>& ES_ITN_ONES();

// "treinta" to "noventa"; 7 entries.
const es::WordMap<std::uint64_t>& ES_ITN_TENS();

// "cien"/"ciento" to "novecientos"/"novecientas"; 18 entries.
const es::WordMap<std::uint64_t>& ES_ITN_HUNDREDS();

// "mil" 10^3 up to "cuatrillones" 10^24 (long scale: "billón" is 10^12); 11 entries.
const es::WordMap<unsigned __int128>& ES_ITN_SCALES();

// "cero" to "nueve" with "uno" and "una" (not "un"); 11 words in order.
const std::vector<std::string>& ES_ITN_DIGIT_WORDS();

// Ten (spoken, written) pairs, longer phrases before the phrases they contain.
const es::SpokenWrittenPairs& ES_ITN_WHITELIST();

// Seven (spoken name, mark) pairs, "punto y coma" before "punto" and "coma".
const es::SpokenWrittenPairs& ES_ITN_PUNCTUATION();

}  // namespace txnorm

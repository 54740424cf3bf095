// French spoken-to-written vocabularies: the number words the number-word
// parser combines, the spoken punctuation names, and the ordinal stems mapped
// back to cardinal words.
// Thread-safe: each table is built once on first use (a function-local static,
// so concurrent first callers wait for the one build) and only read afterwards.
// Keys are exact lower-case words, compared byte for byte.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace txnorm {

// Scale words ("cent" 100 to "trillions" 10^18); 13 words.
const std::unordered_map<std::string_view, unsigned __int128>& FR_ITN_SCALE_WORDS();

// "zero" to "seize" with "un"/"une"; 18 words.
const std::unordered_map<std::string_view, std::uint64_t>& FR_ITN_UNIT_WORDS();

// "trente" to "nonante" with the Belgian and Swiss forms; 8 words ("vingt" is
// read by the parser itself).
const std::unordered_map<std::string_view, std::uint64_t>& FR_ITN_TENS_WORDS();

using SpokenMark = std::pair<std::string_view, std::string_view>;

// 26 spoken punctuation names with their symbols, in matching order.
const std::vector<SpokenMark>& FR_ITN_PUNCTUATION();

// 21 ordinal stems (the ordinal without "ième") with their cardinal words.
const std::vector<SpokenMark>& FR_ORDINAL_STEMS();

}  // namespace txnorm

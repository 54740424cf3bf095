// Chinese word tables of the written-to-spoken rules: digit words and the
// abbreviation whitelist and the measure units.
// Thread-safe: the digit words are constants; the maps are built once on first
// use (concurrent first callers wait for the one build) and only read after.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "textnorm/src/lib/WordTables.h"

namespace txnorm {

inline constexpr std::array<std::string_view, 10> TN_ZH_DIGIT_WORDS = {
    "ling", "yi", "er", "san", "si", "wu", "liu", "qi", "ba", "jiu"};

// Written abbreviation (case-sensitive) to its spoken form; 19 entries.
const WordMap<std::string>& TN_ZH_WHITELIST();

// Written unit symbol (exact, case-sensitive) to its pinyin reading; 34 entries.
const WordMap<std::string>& TN_ZH_MEASURE_UNITS();

}  // namespace txnorm

// French word tables of the written-to-spoken rules: digit words and the
// abbreviation whitelist and the measure units.
// Thread-safe: the digit words are constants; the maps are built once on first
// use (concurrent first callers wait for the one build) and only read after.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "textnorm/src/lib/WordTables.h"

namespace txnorm {

inline constexpr std::array<std::string_view, 10> TN_FR_DIGIT_WORDS = {
    "zero", "un", "deux", "trois", "quatre", "cinq", "six", "sept", "huit", "neuf"};

// Written abbreviation (case-sensitive) to its spoken form; 23 entries.
const WordMap<std::string>& TN_FR_WHITELIST();

// Written unit symbol (exact, case-sensitive) to its singular and plural
// names, stored without accents; 35 entries.
const WordMap<UnitNames>& TN_FR_MEASURE_UNITS();

}  // namespace txnorm

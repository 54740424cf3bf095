// English word tables of the written-to-spoken rules: digit words, the
// abbreviation whitelist and the measure units.
// Thread-safe: the digit words are constants; the maps are built once on first
// use (concurrent first callers wait for the one build) and only read after.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "textnorm/src/lib/WordTables.h"

namespace txnorm {

inline constexpr std::array<std::string_view, 10> TN_EN_DIGIT_WORDS = {
    "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};

// Written abbreviation (case-sensitive, "Dr." and "Dr" apart) to its spoken
// form; 41 entries.
const WordMap<std::string>& TN_EN_WHITELIST();

// Written unit symbol (exact, case-sensitive: "l" and "L", "C" and "°C" are
// separate keys) to its singular and plural names; 56 entries.
const WordMap<UnitNames>& TN_EN_MEASURE_UNITS();

}  // namespace txnorm

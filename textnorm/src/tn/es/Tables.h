// Spanish word tables of the written-to-spoken rules: digit words, the
// abbreviation whitelist and the measure units.
// Thread-safe: the digit words are constants; the maps are built once on first
// use (concurrent first callers wait for the one build) and only read after.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "textnorm/src/lib/WordTables.h"

namespace txnorm {

inline constexpr std::array<std::string_view, 10> TN_ES_DIGIT_WORDS = {
    "cero", "uno", "dos", "tres", "cuatro", "cinco", "seis", "siete", "ocho", "nueve"};

// Written abbreviation (case-sensitive) to its spoken form; 43 entries.
const WordMap<std::string>& TN_ES_WHITELIST();

// Written unit symbol (case-sensitive) to its singular and plural names; 35
// entries.
const WordMap<UnitNames>& TN_ES_MEASURE_UNITS();

}  // namespace txnorm

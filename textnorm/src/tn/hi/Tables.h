// Hindi word tables of the written-to-spoken rules: digit words, the
// abbreviation whitelist and the measure units.
// Thread-safe: the digit words are constants; the maps are built once on first
// use (concurrent first callers wait for the one build) and only read after.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "textnorm/src/lib/WordTables.h"

namespace txnorm {

inline constexpr std::array<std::string_view, 10> TN_HI_DIGIT_WORDS = {
    "shunya", "ek", "do", "teen", "chaar", "paanch", "chhah", "saat", "aath", "nau"};

// Written abbreviation (case-sensitive) to its spoken form; 21 entries.
const WordMap<std::string>& TN_HI_WHITELIST();

// Written unit symbol (exact, case-sensitive) to its singular and plural
// romanised names; 35 entries.
const WordMap<UnitNames>& TN_HI_UNIT_WORDS();

}  // namespace txnorm

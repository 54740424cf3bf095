#pragma once
// Written English to speakable English before phonemisation: roman-numeral
// list markers first, then the native normaliser, and only when that gives
// nothing new, fallback rules for clock times, decades, decimals, ordinals,
// zero-led digit strings, years and plain numbers.
//
//   EnglishTextNormalizer::normalize("In the 1990s")  // "In the nineteen nineties"
//
// Thread-safety: pure; the patterns are compiled once and only read.

#include "speech/tts/NemoTextNormalizer.h"

#include <set>
#include <string>
#include <string_view>

namespace brannowick {

namespace EnglishTextNormalizer {

std::string normalize(const std::string& text);
std::string normalize(const std::string& text, const TtsNormalizerLibrary& library);

// Only the fallback rules (what runs when the native normaliser leaves the text).
std::string applyFallbackRules(const std::string& text);

} // namespace EnglishTextNormalizer

// A word read letter by letter: 2 to 5 characters, all ASCII capitals.
bool isAllCapsAcronym(std::string_view word);

// Words always read letter by letter: "AI" and "US".
const std::set<std::string>& letterNameOverrideWords();

} // namespace brannowick

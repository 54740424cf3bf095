#pragma once
// Picks, among a decoder frame's top candidates, the most probable token
// written in the wanted script, so a language hint keeps the transcript in
// one alphabet. Pieces mark word starts with U+2581.
//
// Thread-safety: pure functions.

#include "speech/asr/Script.h"

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace brannowick::TokenLanguageFilter {

// True when the UTF-8 text holds a scalar outside the script's allowed ranges
// (invalid UTF-8 counts as outside).
bool containsNonLatin(std::string_view text);
bool containsNonCyrillic(std::string_view text);
bool containsNonGreek(std::string_view text);
bool containsNonScript(std::string_view text, Script script);

// (token id, probability in [0, 1]) of the best-scoring candidate whose
// piece fits `script`, the probability being its softmax weight among all
// considered candidates; none when no candidate fits. Only the first
// min(ids, logits) positions are considered.
std::optional<std::pair<int, float>> selectToken(std::span<const int> topKIds, std::span<const float> topKLogits,
                                                 const std::map<int, std::string>& vocabulary, Script script);

} // namespace brannowick::TokenLanguageFilter

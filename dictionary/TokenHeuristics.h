// The word heuristics of adaptive learning that other passes share: the set of
// common English words a learned correction must not silently replace, and the
// letter and digit counts of a token. Only these two are needed outside the
// dictionary's learning code.
//
// Pure functions over a constant set built once; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace zorel {

struct TokenProfile {
  int letterCount = 0;  // letters (Alphabetic)
  int digitCount = 0;   // decimal digits (Nd)
};

class TokenHeuristics {
 public:
  // 420 lower-case common English words.
  static const std::unordered_set<std::string>& highFrequencyWords();
  // None when the token is empty after trimming white space and line breaks
  // and collapsing inner runs of white space to one blank.
  static std::optional<TokenProfile> profile(std::string_view token);
};

}  // namespace zorel

// What one vocabulary-boosting pass over a batch transcript did: the rescored
// text, the terms it detected in the audio and wrote into the text, its
// per-term decisions and timings.
//
// Plain value; thread-compatible.
#pragma once

#include <string>
#include <vector>

namespace zorel {

struct BatchVocabularyBoostResult {
  struct Decision {
    std::string term{};
    std::string outcome{};  // the booster's verdict for the term, e.g. "applied"
    bool operator==(const Decision&) const = default;
  };

  std::string text{};
  std::vector<std::string> detectedTerms{};
  std::vector<std::string> appliedTerms{};
  std::vector<Decision> decisions{};
  double initializationMs = 0;
  double rescoreMs = 0;
  bool didRun = false;

  bool operator==(const BatchVocabularyBoostResult&) const = default;
};

}  // namespace zorel

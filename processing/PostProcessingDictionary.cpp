#include "processing/PostProcessingDictionary.h"

#include "text/Unicode.h"

namespace zorel {

bool FakePostProcessingDictionary::isBlocked(std::string_view original, std::string_view corrected) {
  return blockedPairs.count({text::lowercased(text::trimWhiteSpace(original)),
                             text::lowercased(text::trimWhiteSpace(corrected))}) > 0;
}

std::vector<std::string> FakePostProcessingDictionary::activeBlockedCorrectedWords() {
  std::vector<std::string> words;
  for (const auto& [o, c] : blockedPairs) words.push_back(c);
  return words;
}

}  // namespace zorel

// How alike two words are by their letters and by their sound: a reduced
// Double Metaphone key pair per word, a sounds-alike test over whole phrases
// ("cooper netties" and "Kubernetes" both give KPRNTS), and a combined
// similarity score with a three-level confidence.
//
//   auto s = PhoneticMatcher::similarity("teh", "the");
//   // s.editDistance == 2, s.phoneticMatch, s.confidence == ConfidenceLevel::high
//
// Characters are user-perceived characters compared under canonical
// equivalence. All operations are symmetric, pure and thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorel {

class PhoneticMatcher {
 public:
  enum class ConfidenceLevel { high, medium, low };

  struct SimilarityScore {
    std::int64_t editDistance = 0;
    bool phoneticMatch = false;
    double normalizedSimilarity = 0;  // 0 to 1.15, not clamped to 1
    ConfidenceLevel confidence = ConfidenceLevel::low;
  };

  struct Keys {
    std::string primary;
    std::optional<std::string> alternate;  // absent when equal to the primary
    bool operator==(const Keys&) const = default;
  };

  static Keys doubleMetaphone(std::string_view word);
  static bool soundsAlike(std::string_view a, std::string_view b);
  static SimilarityScore similarity(std::string_view a, std::string_view b);

  static std::int64_t levenshteinDistance(std::string_view a, std::string_view b);
  static std::int64_t commonSuffixLength(std::string_view a, std::string_view b);
  static bool allowsPhoneticComparison(std::string_view a, std::string_view b);
};

}  // namespace zorel

#pragma once
// The user's custom vocabulary as the recognizers take it: terms to boost,
// each with an optional weight and spoken aliases.
//
//   CustomVocabularyContext context{{CustomVocabularyTerm{"Kubernetes", 5.0f, {{"kube"}}}}};
//
// Thread-safety: plain value types.

#include <optional>
#include <string>
#include <vector>

namespace brannowick {

struct CustomVocabularyTerm {
    std::string text;
    std::optional<float> weight;                       // boost; scorer-specific scale
    std::optional<std::vector<std::string>> aliases;   // other spoken forms of the term
    std::optional<std::vector<int>> tokenIds;          // the term in the transducer's vocabulary
    std::optional<std::vector<int>> ctcTokenIds;       // the term in the keyword spotter's vocabulary
    std::optional<float> minSimilarity;                // per-term acceptance threshold
    std::string textLowercased;
};

struct CustomVocabularyContext {
    std::vector<CustomVocabularyTerm> terms;
};

} // namespace brannowick

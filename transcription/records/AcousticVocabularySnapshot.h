// The vocabulary frozen for one recognition: the dictionary it came from, the
// trusted terms (dictionary entries, known application names) and the
// contextual ones (from the screen and memory), with the screen and memory
// texts they were built from; and the term form boosting and the dictionary
// passes compare terms in.
//
// Built by the vocabulary-boosting driver; a plain value, thread-compatible.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "transcription/records/DictionaryProcessingSnapshot.h"

#include "text/Unicode.h"

namespace zorel {

struct AcousticVocabularySnapshot {
  struct Term {
    std::string text{};
    std::vector<std::string> aliases{};
    std::string source{};                  // e.g. "dictionary", "installed_app", "screen"
    std::optional<std::string> entryId{};  // the dictionary entry it came from
    bool operator==(const Term&) const = default;
  };

  DictionaryProcessingSnapshot dictionary{};
  std::vector<Term> trusted{};
  std::vector<Term> contextual{};
  std::vector<std::string> screenTerms{};
  std::vector<std::string> memoryTerms{};

  // Trimmed, runs of white space made one space, lower-cased; none unless
  // 2 to 60 characters long.
  static std::optional<std::string> normalizedTerm(std::string_view term) {
    const std::string collapsed = text::collapsingWhiteSpace(term);
    std::string lower = text::lowercased(collapsed);
    const std::size_t n = text::graphemeCount(lower);
    if (n < 2 || n > 60) return std::nullopt;
    return lower;
  }
};

}  // namespace zorel

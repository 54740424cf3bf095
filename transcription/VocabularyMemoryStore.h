// The vocabulary memory (terms remembered from the user's corrections, the
// dictionary and the screen), as far as erasing learned data and the AI
// prompt's memory need it. Main-thread-only.
#pragma once

#include "transcription/VocabularyMemorySource.h"

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace zorel {

class VocabularyMemoryStore {
 public:
  virtual ~VocabularyMemoryStore() = default;
  // Deletes the remembered terms whose source is one of `sources`.
  virtual void clearSources(std::span<const VocabularyMemorySource> sources) = 0;
  // Up to `limit` terms of one context (its lexicon storage key; none: the
  // global context "-|-|-") from the given sources (none: all), best decayed
  // score first. minCount: none means 2, otherwise at least 1. A limit below
  // 1 gives none.
  virtual std::vector<std::string> topTerms(const std::optional<std::string>& contextStorageKey, std::int64_t limit,
                                            std::optional<std::int64_t> minCount,
                                            const std::optional<std::set<VocabularyMemorySource>>& sources) = 0;
};

}  // namespace zorel

// The vocabulary memory (terms remembered from the user's corrections and
// dictionary), as far as erasing learned data needs it. Main-thread-only.
#pragma once

#include "transcription/VocabularyMemorySource.h"

#include <span>

namespace zorel {

class VocabularyMemoryStore {
 public:
  virtual ~VocabularyMemoryStore() = default;
  // Deletes the remembered terms whose source is one of `sources`.
  virtual void clearSources(std::span<const VocabularyMemorySource> sources) = 0;
};

}  // namespace zorel

// The cache of installed-application names used as vocabulary terms.
// Main-thread-only.
#pragma once

#include <chrono>

namespace zorel {

class KnownAppVocabularyCache {
 public:
  virtual ~KnownAppVocabularyCache() = default;
  // Starts a background refresh when the cache is older than its refresh
  // interval, else does nothing. Never fails towards the caller.
  virtual void refreshIfStale(std::chrono::system_clock::time_point now) = 0;
};

}  // namespace zorel

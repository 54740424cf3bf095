// In-memory spell checker for tests: a set of known words (compared exactly,
// so add the forms the test asks about) and a count of the checks made.
//
// Thread-safe: one mutex guards the word set and the counter.
#pragma once

#include <mutex>
#include <set>
#include <string>

#include "platform/spellcheck/SpellChecker.h"

namespace zorel::platform {

class FakeSpellChecker final : public SpellChecker {
 public:
  FakeSpellChecker() = default;
  explicit FakeSpellChecker(std::set<std::string, std::less<>> knownWords);

  std::optional<MisspelledRange> checkSpelling(std::string_view text, std::size_t startingAt,
                                               std::string_view language) override;

  void addWord(std::string word);
  // Number of checkSpelling calls so far.
  int queryCount() const;

 private:
  mutable std::mutex mutex_;  // guards known_, queries_
  std::set<std::string, std::less<>> known_;
  int queries_ = 0;
};

}  // namespace zorel::platform

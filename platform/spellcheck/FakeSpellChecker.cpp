#include "platform/spellcheck/FakeSpellChecker.h"

#include "platform/spellcheck/internal/Words.h"

namespace zorel::platform {

FakeSpellChecker::FakeSpellChecker(std::set<std::string, std::less<>> knownWords) : known_(std::move(knownWords)) {}

std::optional<MisspelledRange> FakeSpellChecker::checkSpelling(std::string_view text, std::size_t startingAt,
                                                                std::string_view) {
  std::lock_guard lock(mutex_);
  ++queries_;
  for (const auto& w : spellcheck_internal::words(text, startingAt)) {
    if (w.digitsOnly) continue;
    if (!known_.contains(text.substr(w.offset, w.length))) return MisspelledRange{w.offset, w.length};
  }
  return std::nullopt;
}

void FakeSpellChecker::addWord(std::string word) {
  std::lock_guard lock(mutex_);
  known_.insert(std::move(word));
}

int FakeSpellChecker::queryCount() const {
  std::lock_guard lock(mutex_);
  return queries_;
}

}  // namespace zorel::platform

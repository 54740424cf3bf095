// Spelling checks of the system's spell checker: the first misspelled word of
// a text in a language. Implementations: HunspellSpellChecker (the system's
// Hunspell dictionaries), FakeSpellChecker (a word set, for tests).
//
//   if (checker.isKnown("hey", "en")) ...
//
// Errors: an unknown language or a missing dictionary throws SpellCheckerError.
// Thread-safety: each implementation says so; both shipped ones are
// thread-safe.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zorel::platform {

class SpellCheckerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A misspelled word: byte offset and length in the checked text.
struct MisspelledRange {
  std::size_t offset = 0;
  std::size_t length = 0;
  bool operator==(const MisspelledRange&) const = default;
};

class SpellChecker {
 public:
  virtual ~SpellChecker() = default;
  // The first misspelled word at or after `startingAt` (a byte offset), with
  // no wrapping to the start; none when every word there is known.
  // language: "en", or a dictionary name such as "en_US".
  virtual std::optional<MisspelledRange> checkSpelling(std::string_view text, std::size_t startingAt,
                                                       std::string_view language) = 0;
  // Whether the text holds no misspelling.
  bool isKnown(std::string_view text, std::string_view language) { return !checkSpelling(text, 0, language); }
};

}  // namespace zorel::platform

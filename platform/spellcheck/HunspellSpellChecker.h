// Spell checker over Hunspell and the dictionaries the system installs
// (Debian's hunspell-en-us puts en_US.aff/.dic into /usr/share/hunspell).
// "en" means "en_US". Words are runs of letters and digits with inner
// apostrophes; a word made only of digits is known. Dictionaries load on first
// use of their language.
//
// Thread-safe: one mutex guards the loaded dictionaries (Hunspell itself is
// not reentrant).
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/spellcheck/SpellChecker.h"

class Hunspell;

namespace zorel::platform {

class HunspellSpellChecker final : public SpellChecker {
 public:
  static constexpr const char* kSystemDictionaryDirectory = "/usr/share/hunspell";

  explicit HunspellSpellChecker(std::string dictionaryDirectory = kSystemDictionaryDirectory);
  ~HunspellSpellChecker() override;

  std::optional<MisspelledRange> checkSpelling(std::string_view text, std::size_t startingAt,
                                               std::string_view language) override;

 private:
  Hunspell& dictionary(std::string_view language);  // requires mutex_

  std::string directory_;
  std::mutex mutex_;  // guards dictionaries_ and every Hunspell call
  std::map<std::string, std::unique_ptr<Hunspell>, std::less<>> dictionaries_;
};

}  // namespace zorel::platform

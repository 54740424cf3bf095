#include "platform/spellcheck/HunspellSpellChecker.h"

#include <hunspell.hxx>

#include <filesystem>

#include "platform/spellcheck/internal/Words.h"

namespace zorel::platform {

HunspellSpellChecker::HunspellSpellChecker(std::string dictionaryDirectory)
    : directory_(std::move(dictionaryDirectory)) {}

HunspellSpellChecker::~HunspellSpellChecker() = default;

Hunspell& HunspellSpellChecker::dictionary(std::string_view language) {
  const std::string name = language == "en" ? std::string("en_US") : std::string(language);
  if (auto it = dictionaries_.find(name); it != dictionaries_.end()) return *it->second;
  // A language name never names a path outside the dictionary folder.
  if (name.empty() || name.find_first_of("/\\.") != std::string::npos)
    throw SpellCheckerError("not a dictionary name: '" + name + "'");
  const std::filesystem::path aff = std::filesystem::path(directory_) / (name + ".aff");
  const std::filesystem::path dic = std::filesystem::path(directory_) / (name + ".dic");
  std::error_code ec;
  if (!std::filesystem::is_regular_file(aff, ec) || !std::filesystem::is_regular_file(dic, ec))
    throw SpellCheckerError("no Hunspell dictionary '" + name + "' in " + directory_);
  auto hunspell = std::make_unique<Hunspell>(aff.c_str(), dic.c_str());
  return *dictionaries_.emplace(name, std::move(hunspell)).first->second;
}

std::optional<MisspelledRange> HunspellSpellChecker::checkSpelling(std::string_view text, std::size_t startingAt,
                                                                   std::string_view language) {
  std::lock_guard lock(mutex_);
  Hunspell& h = dictionary(language);
  for (const auto& w : spellcheck_internal::words(text, startingAt)) {
    if (w.digitsOnly) continue;
    if (!h.spell(std::string(text.substr(w.offset, w.length)))) return MisspelledRange{w.offset, w.length};
  }
  return std::nullopt;
}

}  // namespace zorel::platform

#include "textnorm/src/itn/fr/SpelledLetters.h"

#include <vector>

#include "textnorm/src/itn/fr/FrText.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

struct LetterName {
  std::string_view name;
  char letter;
};

// One-word letter names, compared with whole words.
constexpr LetterName kLetterNames[] = {
    {"a", 'A'},    {"bé", 'B'},   {"cé", 'C'},   {"dé", 'D'},    {"e", 'E'},     {"effe", 'F'},
    {"gé", 'G'},   {"hache", 'H'}, {"i", 'I'},   {"ji", 'J'},    {"ka", 'K'},    {"elle", 'L'},
    {"emme", 'M'}, {"enne", 'N'}, {"o", 'O'},    {"pé", 'P'},    {"ku", 'Q'},    {"erre", 'R'},
    {"esse", 'S'}, {"té", 'T'},   {"u", 'U'},    {"vé", 'V'},    {"ixe", 'X'},   {"zède", 'Z'},
};

std::optional<char> letter_of(std::string_view word) {
  for (const LetterName& entry : kLetterNames) {
    if (word == entry.name) return entry.letter;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> itn_fr_electronic_tag(std::string_view span) {
  std::string_view text = fr::lowered_span(span);
  const bool all_names = fr::for_each_word(text, [](std::string_view word) {
    return word == "double" || word == "grec" || letter_of(word).has_value();
  });
  if (!all_names) return std::nullopt;
  const auto words = split_white_space(text);
  if (words.size() < 2) return std::nullopt;
  std::string letters;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // The two-word names are read across two words: "double" and "grec" are
    // no letter on their own, so "i grec" is Y, never I followed by a word.
    if (i + 1 < words.size() && words[i] == "double" && words[i + 1] == "vé") {
      letters.push_back('W');
      ++i;
    } else if (i + 1 < words.size() && words[i] == "i" && words[i + 1] == "grec") {
      letters.push_back('Y');
      ++i;
    } else if (auto letter = letter_of(words[i])) {
      letters.push_back(*letter);
    } else {
      return std::nullopt;
    }
  }
  // A single letter, spelled with one word or two, is left alone.
  if (letters.size() < 2) return std::nullopt;
  return letters;
}

}  // namespace txnorm

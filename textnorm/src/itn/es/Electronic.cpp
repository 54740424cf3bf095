#include "textnorm/src/itn/es/Electronic.h"

#include <array>
#include <vector>

#include "textnorm/src/itn/es/Cardinal.h"
#include "textnorm/src/itn/es/EsText.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

struct WordGroup {
  std::array<std::string_view, 3> words;  // unused trailing words are empty
  std::string_view character;
};

// The spoken symbols, letter names and word groups that become one character.
constexpr std::array<WordGroup, 28> kElectronicWords = {{
    {{"arroba"}, "@"},
    {{"punto"}, "."},
    {{"barra"}, "/"},
    {{"guion"}, "-"},
    {{"guión"}, "-"},
    {{"dos", "puntos"}, ":"},
    {{"signo", "de", "interrogación"}, "?"},
    {{"signo", "igual"}, "="},
    {{"doble", "ve"}, "w"},
    {{"i", "griega"}, "y"},
    {{"te"}, "t"},
    {{"pe"}, "p"},
    {{"ce"}, "c"},
    {{"de"}, "d"},
    {{"ge"}, "g"},
    {{"ka"}, "k"},
    {{"cu"}, "q"},
    {{"ye"}, "y"},
    {{"ese"}, "s"},
    {{"efe"}, "f"},
    {{"ene"}, "n"},
    {{"eme"}, "m"},
    {{"ele"}, "l"},
    {{"ere"}, "r"},
    {{"jota"}, "j"},
    {{"zeta"}, "z"},
    {{"hache"}, "h"},
    {{"equis"}, "x"},
}};

std::size_t group_size(const WordGroup& g) {
  std::size_t n = 0;
  while (n < g.words.size() && !g.words[n].empty()) ++n;
  return n;
}

std::size_t count_occurrences(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}

}  // namespace

std::optional<std::string> itn_es_electronic_tag(std::string_view span) {
  const std::string& text = es::prepare(span);
  bool arroba = es::contains(text, "arroba");
  if (!arroba && !es::contains(text, "punto") && !es::contains(text, "barra")) return std::nullopt;
  if (!arroba) {
    std::size_t symbols = count_occurrences(text, "punto") + count_occurrences(text, "barra") +
                          count_occurrences(text, "dos puntos");
    if (symbols < 2) return std::nullopt;
  }
  std::vector<std::string_view> words = split_white_space(text);
  if (words.size() < 3) return std::nullopt;

  std::string out;
  for (std::size_t i = 0; i < words.size();) {
    const WordGroup* matched = nullptr;
    std::size_t matched_size = 0;
    // Groups of several words first, then single words.
    for (const WordGroup& g : kElectronicWords) {
      std::size_t n = group_size(g);
      if (n < 2 || i + n > words.size()) continue;
      bool all = true;
      for (std::size_t k = 0; k < n && all; ++k) all = words[i + k] == g.words[k];
      if (all) {
        matched = &g;
        matched_size = n;
        break;
      }
    }
    if (!matched) {
      for (const WordGroup& g : kElectronicWords) {
        if (group_size(g) == 1 && words[i] == g.words[0]) {
          matched = &g;
          matched_size = 1;
          break;
        }
      }
    }
    std::string_view word = words[i];
    if (matched) {
      out += matched->character;
      i += matched_size;
      continue;
    }
    if (word.size() == 1 && ((word[0] >= 'a' && word[0] <= 'z') || (word[0] >= 'A' && word[0] <= 'Z'))) {
      out += word;
    } else if (auto digit = itn_es_digit_word_value(word)) {
      out += static_cast<char>('0' + *digit);
    } else if (word.size() > 1) {
      out += word;
    }
    ++i;
  }
  if (out.empty() || out == text) return std::nullopt;
  return out;
}

}  // namespace txnorm

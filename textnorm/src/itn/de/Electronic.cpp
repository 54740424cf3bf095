#include "textnorm/src/itn/de/Electronic.h"

#include <utility>

#include "textnorm/src/itn/de/DeText.h"
#include "textnorm/src/lib/Text.h"
#include "textnorm/src/lib/WordTables.h"

namespace txnorm {
namespace {

constexpr std::pair<std::string_view, std::string_view> kWordMap[] = {
    {"at", "@"},          {"punkt", "."},        {"slash", "/"},         {"tilde", "~"},
    {"bindestrich", "-"}, {"unterstrich", "_"},  {"doppelpunkt", ":"},   {"fragezeichen", "?"},
    {"gleichheitszeichen", "="}, {"null", "0"},  {"ein", "1"},           {"eins", "1"},
    {"eine", "1"},        {"zwei", "2"},         {"drei", "3"},          {"vier", "4"},
    {"fünf", "5"},        {"sechs", "6"},        {"sieben", "7"},        {"acht", "8"},
    {"neun", "9"},
};

std::optional<std::string_view> written_character(std::string_view word) {
  for (const auto& [spoken, written] : kWordMap) {
    if (word == spoken) return written;
  }
  return std::nullopt;
}

bool is_single_character(std::string_view word) {
  std::size_t pos = 0;
  next_code_point(word, pos);
  return pos == word.size();
}

}  // namespace

const std::vector<std::string>& DE_ITN_DIGIT_WORDS() { return itn_de_digit_words(); }

std::optional<std::string> itn_de_electronic_tag(std::string_view span) {
  de::LoweredSpan lowered(span);
  std::string_view s = lowered.text();
  if (!de::contains(s, " at ") && !de::contains(s, "doppelpunkt") && !de::contains(s, " punkt ")) {
    return std::nullopt;
  }
  auto words = split_white_space(s);
  if (words.size() < 3) return std::nullopt;
  std::string out;
  bool previous_plain = false;
  for (std::string_view word : words) {
    if (auto written = written_character(word)) {
      out += *written;
      previous_plain = false;
      continue;
    }
    // An address piece is one word or a run of spelled letters; two ordinary
    // words in a row are a sentence around a spoken "punkt", not an address.
    bool plain = !is_single_character(word);
    if (plain && previous_plain) return std::nullopt;
    previous_plain = plain;
    out += word;
  }
  return out;
}

}  // namespace txnorm

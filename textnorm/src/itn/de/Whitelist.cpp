#include "textnorm/src/itn/de/Whitelist.h"

#include <array>
#include <cstddef>
#include <vector>

#include "textnorm/src/itn/de/DeText.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

// Lower-casing never adds or removes a blank (U+0020), so the k-th blank of
// the lower-cased text is the k-th blank of the spoken text: positions next to
// a blank carry over even when lower-casing changed the length of a letter.
std::size_t blank_number(std::string_view text, std::size_t at) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < at; ++i) n += text[i] == ' ';
  return n;
}

std::size_t blank_position(std::string_view text, std::size_t number) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ' && number-- == 0) return i;
  }
  return text.size();
}

// First occurrence, from `from` on, of the key with a blank on each side; the
// position of the key itself.
std::size_t find_bounded(std::string_view text, std::string_view key, std::size_t from) {
  for (std::size_t at = from; at != std::string_view::npos; at = text.find(key, at + 1)) {
    if (at > 0 && text[at - 1] == ' ' && at + key.size() < text.size() && text[at + key.size()] == ' ') {
      return at;
    }
  }
  return std::string_view::npos;
}

// Every match puts a key's first word between blanks or text ends: a cheap
// pass over the blank-separated words before the keys are searched.
std::vector<std::string_view> key_first_words() {
  std::vector<std::string_view> words;
  for (const auto& entry : ITN_DE_WHITELIST()) {
    std::string_view key = entry.first;
    words.push_back(key.substr(0, key.find(' ')));
  }
  return words;
}

// The plain form of the pass: every word against every first word.
bool has_key_start_reference(std::string_view text) {
  static const std::vector<std::string_view> first_words = key_first_words();
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(start, end - start);
    for (std::string_view first : first_words) {
      if (word == first) return true;
    }
    start = end + 1;
  }
  return false;
}

// The same pass with the first words filed by byte length: most words of a
// span have a length no first word has and cost one table read.
bool has_key_start(std::string_view text) {
  constexpr std::size_t kLengths = 32;
  static const auto by_length = [] {
    std::array<std::vector<std::string_view>, kLengths> table;
    for (std::string_view first : key_first_words()) {
      // A first word too long for the table would make every span pass the
      // reference loop below; none of the list is.
      if (first.size() < kLengths) table[first.size()].push_back(first);
    }
    return table;
  }();
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = start;
    while (end < text.size() && text[end] != ' ') ++end;
    std::size_t size = end - start;
    if (size < kLengths) {
      for (std::string_view first : by_length[size]) {
        if ((size == 0 || text[start] == first[0]) && text.compare(start, size, first) == 0) return true;
      }
    }
    start = end + 1;
  }
  return false;
}

std::optional<std::string> tag(std::string_view span, bool screen_fast) {
  const std::string_view spoken = trim(span);
  const de::LoweredSpan lowered(span);
  const std::string_view l = lowered.text();
  if (!(screen_fast ? has_key_start(l) : has_key_start_reference(l))) return std::nullopt;
  for (const auto& [key, value] : ITN_DE_WHITELIST()) {
    // Every test below needs the key somewhere in the text.
    std::size_t first = l.find(key);
    if (first == std::string_view::npos) continue;
    if (l == key) return value;
    if (l.size() > key.size() && l.starts_with(key) && l[key.size()] == ' ') {
      std::size_t blank = blank_position(spoken, blank_number(l, key.size()));
      return value + " " + std::string(trim_start(spoken.substr(blank)));
    }
    if (std::size_t at = find_bounded(l, key, first); at != std::string_view::npos) {
      std::size_t open = blank_position(spoken, blank_number(l, at - 1));
      std::size_t close = blank_position(spoken, blank_number(l, at + key.size()));
      return std::string(spoken.substr(0, open)) + " " + value + " " + std::string(spoken.substr(close + 1));
    }
    if (l.size() > key.size() && l.ends_with(key) && l[l.size() - key.size() - 1] == ' ') {
      std::size_t open = blank_position(spoken, blank_number(l, l.size() - key.size() - 1));
      return std::string(spoken.substr(0, open)) + " " + value;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> itn_de_whitelist_tag(std::string_view span) { return tag(span, true); }

std::optional<std::string> itn_de_whitelist_tag_reference(std::string_view span) { return tag(span, false); }

}  // namespace txnorm

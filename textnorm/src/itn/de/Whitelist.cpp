#include "textnorm/src/itn/de/Whitelist.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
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

// The same pass with the first words filed by byte length, answering which
// keys may match: bit k stands for the k-th key of the list and is set when
// the key's first word is a word of the text. Most words of a span have a
// length no first word has and cost one table read.
std::uint64_t keys_with_start(std::string_view text) {
  constexpr std::size_t kLengths = 32;
  struct First {
    std::string_view word;
    std::uint64_t keys;  // the keys that begin with this word
  };
  struct Table {
    std::array<std::vector<First>, kLengths> by_length;
    bool fits = true;  // false: more than 64 keys or a first word too long to file
  };
  static const Table table = [] {
    Table t;
    const auto firsts = key_first_words();
    for (std::size_t k = 0; k < firsts.size(); ++k) {
      if (k >= 64 || firsts[k].size() >= kLengths) {
        t.fits = false;
        continue;
      }
      auto& bucket = t.by_length[firsts[k].size()];
      auto same = std::find_if(bucket.begin(), bucket.end(), [&](const First& f) { return f.word == firsts[k]; });
      if (same == bucket.end()) same = bucket.insert(bucket.end(), First{firsts[k], 0});
      same->keys |= std::uint64_t{1} << k;
    }
    return t;
  }();
  if (!table.fits) return has_key_start_reference(text) ? ~std::uint64_t{0} : 0;
  std::uint64_t keys = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = start;
    while (end < text.size() && text[end] != ' ') ++end;
    std::size_t size = end - start;
    if (size < kLengths) {
      for (const First& first : table.by_length[size]) {
        if ((size == 0 || text[start] == first.word[0]) && text.compare(start, size, first.word) == 0) {
          keys |= first.keys;
        }
      }
    }
    start = end + 1;
  }
  return keys;
}

std::optional<std::string> tag(std::string_view span, bool screen_fast) {
  const de::LoweredSpan lowered(span);
  const std::string_view l = lowered.text();
  // Every key not in the mask is sure to be passed over below.
  const std::uint64_t candidates = screen_fast ? keys_with_start(l) : has_key_start_reference(l) ? ~std::uint64_t{0} : 0;
  if (candidates == 0) return std::nullopt;
  // The spoken spelling is needed only for an answer; most spans end above.
  const std::string_view spoken = trim(span);
  std::size_t k = 0;
  for (const auto& [key, value] : ITN_DE_WHITELIST()) {
    const bool candidate = k >= 64 || (candidates >> k & 1);
    ++k;
    if (!candidate) continue;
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

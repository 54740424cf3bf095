// Output pieces of the Hindi rewriting passes: one piece per token copied or
// per written form, joined with single blanks at the end.
// Thread-safe: pure functions.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>
#include "textnorm/src/lib/Text.h"

namespace txnorm::hi {

using Pieces = std::vector<std::string>;

// The pieces of the text between runs of Unicode white space (no empty
// pieces). Devanagari and ASCII text is scanned without a property lookup.
std::vector<std::string_view> split_tokens(std::string_view text);

// The pieces joined in order, with nothing between them.
using txnorm::concat;

// The pieces joined with one U+0020 between neighbours.
std::string join(const Pieces& pieces);

// A phrase of a unit or currency table split into its words once, with the
// symbol it stands for.
struct SplitPhrase {
  std::vector<std::string_view> words;
  std::string_view symbol;
};

// The phrases of every entry of `table` (entries hold `phrases`, unused ones
// empty and last, and a `symbol`), in table order.
template <class Table>
std::vector<SplitPhrase> split_phrases_of(const Table& table) {
  std::vector<SplitPhrase> out;
  for (const auto& entry : table) {
    for (std::string_view phrase : entry.phrases) {
      if (phrase.empty()) break;
      out.push_back({split_white_space(phrase), entry.symbol});
    }
  }
  return out;
}

// Whether `words` stand in `tokens` from position p on.
inline bool words_at(const std::vector<std::string_view>& words, const std::vector<std::string_view>& tokens, std::size_t p) {
  return p + words.size() <= tokens.size() && std::equal(words.begin(), words.end(), tokens.begin() + p);
}

}  // namespace txnorm::hi

// The middle step of every dotted-name speller: the pieces of a name, cut at
// its dots, each read by a language's symbol speller, in order, one reading
// per piece; and the whole cut-read-join for callers that need no more.
// Thread-safe: pure functions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "textnorm/src/tn/shared/TnTextHelpers.h"

namespace txnorm {

using PieceSpeller = std::string (*)(std::string_view piece);

inline std::vector<std::string> spell_pieces(const std::vector<std::string_view>& pieces, PieceSpeller speller) {
  std::vector<std::string> out;
  out.reserve(pieces.size());
  for (std::string_view piece : pieces) out.push_back(speller(piece));
  return out;
}

// Every piece between dots (empty ones kept) spelled and joined by `dot_word`
// (" punkt ", " punto ", ...).
inline std::string spell_dotted(std::string_view text, PieceSpeller speller, std::string_view dot_word) {
  std::vector<std::string> readings = spell_pieces(split_on(text, '.'), speller);
  std::string out;
  for (std::size_t i = 0; i < readings.size(); ++i) {
    if (i > 0) out += dot_word;
    out += readings[i];
  }
  return out;
}

}  // namespace txnorm

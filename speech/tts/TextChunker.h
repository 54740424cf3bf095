#pragma once
// Cuts long input into synthesis-sized chunks at the rightmost whitespace or
// separator of each window.
//
//   auto chunks = chunkTextForSynthesis(text, 300, ttsChunkSeparators(), false);
//
// Thread-safety: pure; the separator set is built once and only read.

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace brannowick {

// "," "." ";" ":" "!" "?" "…" and "—", each a one-character UTF-8 string.
const std::unordered_set<std::string>& ttsChunkSeparators();

// maxLength: units per chunk, at least 1 (a smaller value throws
// std::invalid_argument). Units are Unicode scalars when countUnicodeScalars,
// else user-perceived characters. Chunks are trimmed; empty ones are dropped.
std::vector<std::string> chunkTextForSynthesis(std::string_view text, int maxLength,
                                               const std::unordered_set<std::string>& separators,
                                               bool countUnicodeScalars);

} // namespace brannowick

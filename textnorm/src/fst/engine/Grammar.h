// A loaded grammar (a weighted transducer over UTF-8 byte labels, 0 being
// epsilon, with tropical weights) and its application to a text.
//
// The transducer facility's headers only compile as C++17, so they stay inside
// this folder's .cpp files; this header is free of them.
//
// Thread-safe: a Grammar is immutable once parsed, and any number of threads
// may apply the same Grammar at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

class Grammar;

struct GrammarParse {
  std::shared_ptr<const Grammar> grammar;  // null on error
  std::string error;                       // why the bytes are not a grammar
};

// Parses an uncompressed transducer file in the facility's binary format
// (vector type, standard arcs). Every count is checked against the bytes left
// and every state number against the state count before anything is
// allocated, so bad data gives an error, never a crash.
GrammarParse parse_grammar_binary(std::string_view bytes);

// Runs the grammar over the text's bytes and returns the output of its best
// (lowest-weight) path, decoded as UTF-8 with U+FFFD for invalid sequences.
// Nothing when the grammar has no path for the text or the best path writes
// nothing.
std::optional<std::string> fst_apply(const Grammar& grammar, std::string_view text);

struct GrammarStats {
  std::int64_t states = 0;
  std::int64_t arcs = 0;
  std::int64_t start = -1;
};
GrammarStats grammar_stats(const Grammar& grammar);

// The final weight of a state, or nothing when the state is not final.
std::optional<float> grammar_final_weight(const Grammar& grammar, std::int64_t state);

}  // namespace txnorm

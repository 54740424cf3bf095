// Loading of the built-in grammars: each slot is inflated and parsed the first
// time a call needs it, exactly once per process, and then shared read-only
// until the process ends. Languages that are never used cost nothing.
//
// Bad data never stops the process: a slot whose member does not inflate or
// parse stays empty, and the grammar driver treats an empty slot as having no
// path for any text.
//
// Thread-safe: one one-time guard per slot; concurrent first callers wait for
// the single load and then share its grammar. Reads after loading take no lock.
#pragma once

#include <cstddef>
#include <string>

#include "textnorm/src/fst/engine/Grammar.h"
#include "textnorm/src/fst/mod/EmbeddedGrammars.h"

namespace txnorm {

// Largest uncompressed grammar accepted; the biggest shipped one inflates to
// about 33 MB.
inline constexpr std::size_t kMaxInflatedGrammarBytes = 64u * 1024 * 1024;

// Inflates one gzip member (checking its CRC-32 and length trailer) and parses
// the transducer inside. On failure the error starts with "bundled grammar is
// valid gzip" or "bundled grammar is valid OpenFST binary", followed by the
// decoder's or parser's reason.
GrammarParse fst_load_grammar(const unsigned char* start, std::size_t length,
                              std::size_t max_inflated = kMaxInflatedGrammarBytes);

// The slot's grammar, loaded on first use; null when this build has no file for
// the slot or its file is bad.
const Grammar* grammar_for(GrammarId id);

// Why the slot is empty after loading was tried ("" when it loaded or is absent).
std::string grammar_load_error(GrammarId id);

// Whether the slot's loading has run (without triggering it).
bool grammar_slot_filled(GrammarId id);

}  // namespace txnorm

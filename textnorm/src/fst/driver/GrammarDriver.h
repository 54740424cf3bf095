// Grammar-based written-to-spoken normalisation: the classify grammar tags the
// whole text, each tagged token is verbalized on its own (trying its field
// orders until the verbalize grammar accepts one), the pieces are joined,
// post-processed where the language has a post-process grammar, and the
// spacing around punctuation is made to follow the input.
// Thread-safe: no state; grammars are shared read-only.
#pragma once

#include <string>
#include <string_view>

#include "textnorm/src/fst/engine/Grammar.h"
#include "textnorm/src/lib/Tokens.h"

namespace txnorm {

// Always gives a text: the input unchanged when the classify grammar has no path.
std::string fst_tn_driver(const Grammar& classify, const Grammar& verbalize, const Grammar* postprocess,
                          std::string_view text, std::string_view separator);

// Makes the spaces beside each ASCII punctuation mark of `text` match those
// beside the same mark in `reference`.
std::string match_punctuation_spacing(std::string_view reference, std::string_view text);

// The per-language entries: load the language's grammars (classify, verbalize,
// then post-process) and run the driver. Without a classify or verbalize
// grammar in this build the text comes back unchanged.
std::string fst_tn_de(std::string_view text);
std::string fst_tn_en(std::string_view text);
std::string fst_tn_es(std::string_view text);
std::string fst_tn_fr(std::string_view text);
std::string fst_tn_hi(std::string_view text);
std::string fst_tn_ja(std::string_view text);
std::string fst_tn_zh(std::string_view text);
std::string fst_tn(std::string_view text, Language language);

}  // namespace txnorm

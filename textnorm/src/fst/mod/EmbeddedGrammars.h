// The grammar files built into the library: sixteen slots, one per language
// and role, each holding one gzip member (or nothing when this build has no
// file for it). The table itself is generated at build time from the grammar
// folder (see txnorm_embed_grammars in textnorm/CMakeLists.txt).
#pragma once

#include <cstddef>
#include <string_view>

namespace txnorm {

enum class GrammarId {
  de_classify, de_verbalize,
  en_classify, en_verbalize, en_postprocess,
  es_classify, es_verbalize,
  fr_classify, fr_verbalize,
  hi_classify, hi_verbalize, hi_postprocess,
  ja_classify, ja_verbalize,
  zh_classify, zh_verbalize,
};
inline constexpr std::size_t kGrammarCount = 16;

struct EmbeddedGrammar {
  const unsigned char* data = nullptr;  // one gzip member, or null when absent
  std::size_t size = 0;
};

// Defined by the generated grammar table linked into the library.
EmbeddedGrammar embedded_grammar(GrammarId id);

// The file name of a slot, e.g. "en_classify.fst".
std::string_view grammar_file_name(GrammarId id);

}  // namespace txnorm

// Spoken-to-written drivers: which spans of a text are offered to which
// taggers, in which order, and how the answers are put back together.
// English, French, German and Spanish use a longest-first span search;
// Hindi, Japanese and Chinese run whole-text passes; the English whole-text
// cascade offers the trimmed text as one span.
// Thread-safe: the drivers keep no state; the rules are read-only.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "textnorm/src/lib/Rules.h"
#include "textnorm/src/lib/Tokens.h"

namespace txnorm {

struct ItnOptions {
  std::optional<std::size_t> max_span;  // absent: 16
  bool sequence_numbers = false;
  bool keep_second = false;
};

inline constexpr std::size_t kDefaultMaxSpan = 16;

std::string itn_en(std::string_view text, std::size_t max_span, bool sequence_numbers,
                   bool keep_second, const RuleSet& rules = installed_rules());

// One span through the English span-search cascade: the first tagger's answer
// with that tagger's priority. `words` is the span's word count.
std::optional<SpanAnswer> itn_en_span_cascade(std::string_view span, std::size_t words,
                                              bool sequence_numbers, bool keep_second,
                                              const RuleSet& rules = installed_rules());

std::string itn_by_language(std::string_view text, std::string_view language, std::size_t max_span,
                            const RuleSet& rules = installed_rules());

// Whole-text pipeline of "hi", "ja" or "zh"; any other code gives the trimmed text.
std::string itn_whole_text_by_language(std::string_view text, std::string_view language,
                                       const RuleSet& rules = installed_rules());

std::string itn_cascade_en(std::string_view text, bool keep_second,
                           const RuleSet& rules = installed_rules());

std::string itn_light(std::string_view text, const ItnOptions& options,
                      const RuleSet& rules = installed_rules());

std::optional<std::string> itn_cascade_de(std::string_view span, const RuleSet& rules = installed_rules());
std::optional<std::string> itn_cascade_es(std::string_view span, const RuleSet& rules = installed_rules());
std::optional<std::string> itn_cascade_fr(std::string_view span, const RuleSet& rules = installed_rules());
std::string itn_cascade_ja(std::string_view text, const RuleSet& rules = installed_rules());
std::string itn_cascade_zh(std::string_view text, const RuleSet& rules = installed_rules());

// Spoken German punctuation names ("fragezeichen", "komma", ...) to their marks.
std::optional<std::string> itn_de_punctuation_tag(std::string_view span);

// Hindi: the eight precomposed nukta letters to base consonant + U+093C.
std::string decompose_hindi_nukta(std::string_view text);

}  // namespace txnorm

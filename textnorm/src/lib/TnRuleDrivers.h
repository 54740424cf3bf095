// Rule-based written-to-spoken drivers: the whole trimmed text offered to a
// language's rules in a fixed order, or a span search over its tokens with
// rule priorities.
// Thread-safe: the drivers keep no state; the rules are read-only.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "textnorm/src/lib/Rules.h"
#include "textnorm/src/lib/Tokens.h"

namespace txnorm {

std::string tn_rules_by_language(std::string_view text, std::string_view language,
                                 const RuleSet& rules = installed_rules());
std::string tn_cascade_en(std::string_view text, const RuleSet& rules = installed_rules());
std::string tn_cascade_hi(std::string_view trimmed, const RuleSet& rules = installed_rules());
std::string tn_cascade_ja(std::string_view trimmed, const RuleSet& rules = installed_rules());

// The English span cascade: first answer with the answering rule's priority.
std::optional<SpanAnswer> tn_cascade_en_with_address(std::string_view span,
                                                     const RuleSet& rules = installed_rules());

std::string tn_en_spans(std::string_view text, std::size_t max_span,
                        const RuleSet& rules = installed_rules());
std::string tn_rules_with_span(std::string_view text, std::string_view language, std::size_t max_span,
                               const RuleSet& rules = installed_rules());

// A simple equation ("2 + 3 = 5") in words; numbers are read with
// `number_to_words`, and without it an equation holding a number gives nothing.
std::optional<std::string> tn_en_math_expand(std::string_view text, NumberToWords number_to_words);

// Romanised Japanese names of the ASCII digits of the text, single spaces between.
std::string ja_digits_spoken(std::string_view text);

}  // namespace txnorm

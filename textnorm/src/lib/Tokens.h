// Tokenising and joining shared by the span searches of both directions.
// Thread-safe: pure functions.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace txnorm {

struct Token {
  std::string token_text;  // never empty, never holds white space
  std::string separator;   // "" or " ": what join_token writes before the text
};

// Cuts a text into tokens: words at white space, with edge punctuation and the
// inner marks split off as tokens of their own.
std::vector<Token> split_tokens(std::string_view text);

// Appends one piece to `out`, writing the separator first; a piece with an
// empty separator that starts with a letter or digit right after ! ) ? ] } or
// an en dash gets one space.
void join_token(std::string& out, std::string_view separator, std::string_view piece);

// The text of tokens [begin, end): single spaces between words, no outer space.
std::string span_text(const std::vector<Token>& tokens, std::size_t begin, std::size_t end);

// Number of white-space-separated words in the span [begin, end).
std::size_t span_word_count(const std::vector<Token>& tokens, std::size_t begin, std::size_t end);

enum class Language { en, de, es, fr, hi, ja, zh };

// Exactly two bytes equal to one of the seven codes, else nothing.
std::optional<Language> parse_language(std::string_view code);

// A span cascade's answer: the text and the priority of the rule that gave it.
struct SpanAnswer {
  std::string text;
  unsigned priority = 0;
};

// How a span search picks between two usable answers from one start token.
enum class SpanPreference {
  further_or_higher_priority,  // further end wins; equal end: strictly higher priority
  further_only,                // further end wins; the first found stays otherwise
};

// Whatever limit a caller gives, a span search offers no span of more than
// kMaxSpanTokens tokens, nor one whose text beyond its first token exceeds
// kMaxSpanBytes: no rule reads a phrase that long, and the bound keeps the
// work per start token constant, so time grows linearly with the text.
inline constexpr std::size_t kMaxSpanTokens = 32;
inline constexpr std::size_t kMaxSpanBytes = 256;

// The longest span a search offers, in tokens: `max_span` (values below 2
// meaning 1), at most kMaxSpanTokens and never more than the text has tokens,
// so a caller's limit never sizes an allocation.
std::size_t span_limit(const std::vector<Token>& tokens, std::size_t max_span);

// One past the last token of the longest span offered from `start`: at most
// `limit` tokens, and the first token plus at most kMaxSpanBytes bytes.
std::size_t longest_span_end(const std::vector<Token>& tokens, std::size_t start, std::size_t limit);

// The span loop shared by every span search: for each start token, every span
// from the longest (see longest_span_end) down to one token is offered to
// `cascade`; an answer that trims to nothing or to the span
// text is ignored; the chosen answer replaces its tokens. `cascade` receives the
// span text and the span's word count.
template <typename Cascade>
std::string run_span_search(const std::vector<Token>& tokens, std::size_t max_span,
                            SpanPreference preference, Cascade&& cascade);

// The same search written plainly: every span of every start is built on its
// own and offered, and the preference picks between all usable answers. Kept
// as the reference the optimised search is compared against in tests.
template <typename Cascade>
std::string run_span_search_reference(const std::vector<Token>& tokens, std::size_t max_span,
                                      SpanPreference preference, Cascade&& cascade);

}  // namespace txnorm

#include "textnorm/src/lib/Tokens.inl"

// Template part of Tokens.h.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "textnorm/src/lib/Text.h"

namespace txnorm {

template <typename Cascade>
std::string run_span_search(const std::vector<Token>& tokens, std::size_t max_span,
                            [[maybe_unused]] SpanPreference preference, Cascade&& cascade) {
  // The preference never has to be weighed here: each end is tried once, from
  // the longest span down, so no later (shorter) span can end further right or
  // at the same token. The first usable answer is therefore the one either
  // preference keeps, and the shorter spans need not be asked at all.
  const std::size_t limit = span_limit(tokens, max_span);
  std::string out;
  out.reserve(tokens.size() * 8);
  // Every span from one start is a prefix of the longest one: that is built
  // once per start, with where each shorter span ends (bytes, words). Both
  // buffers are reused from start to start.
  std::string longest;
  std::vector<std::pair<std::size_t, std::size_t>> prefix;
  prefix.reserve(limit);
  std::size_t start = 0;
  while (start < tokens.size()) {
    const std::size_t last = longest_span_end(tokens, start, limit);
    longest = tokens[start].token_text;
    prefix.clear();
    prefix.emplace_back(longest.size(), 1);
    for (std::size_t i = start + 1; i < last; ++i) {
      longest += tokens[i].separator;
      longest += tokens[i].token_text;
      prefix.emplace_back(longest.size(), prefix.back().second + (tokens[i].separator.empty() ? 0 : 1));
    }
    bool found = false;
    for (std::size_t end = last; end > start; --end) {
      const auto [bytes, words] = prefix[end - start - 1];
      const std::string_view text(longest.data(), bytes);
      std::optional<SpanAnswer> answer = cascade(text, words);
      if (!answer) continue;
      std::string_view trimmed = trim(answer->text);
      if (trimmed.empty() || trimmed == text) continue;
      join_token(out, tokens[start].separator, answer->text);
      start = end;
      found = true;
      break;
    }
    if (!found) {
      join_token(out, tokens[start].separator, tokens[start].token_text);
      ++start;
    }
  }
  return out;
}

template <typename Cascade>
std::string run_span_search_reference(const std::vector<Token>& tokens, std::size_t max_span,
                                      SpanPreference preference, Cascade&& cascade) {
  const std::size_t limit = span_limit(tokens, max_span);
  std::string out;
  std::size_t start = 0;
  while (start < tokens.size()) {
    struct Candidate {
      std::size_t end;
      std::string text;
      unsigned priority;
    };
    std::optional<Candidate> best;
    const std::size_t last = longest_span_end(tokens, start, limit);
    for (std::size_t end = last; end > start; --end) {
      const std::string text = span_text(tokens, start, end);
      std::optional<SpanAnswer> answer = cascade(std::string_view(text), span_word_count(tokens, start, end));
      if (!answer) continue;
      std::string_view trimmed = trim(answer->text);
      if (trimmed.empty() || trimmed == text) continue;
      bool take = !best || end > best->end;
      if (!take && preference == SpanPreference::further_or_higher_priority) {
        take = end == best->end && answer->priority > best->priority;
      }
      if (take) best = Candidate{end, std::move(answer->text), answer->priority};
    }
    if (best) {
      join_token(out, tokens[start].separator, best->text);
      start = best->end;
    } else {
      join_token(out, tokens[start].separator, tokens[start].token_text);
      ++start;
    }
  }
  return out;
}

}  // namespace txnorm

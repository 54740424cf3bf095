// Prompt helpers shared beyond the prompt builder: the matching key of a term.
//
// Pure functions; thread-safe. Header-only: callers link zorel_text.
#pragma once

#include <string>
#include <string_view>

#include "text/Unicode.h"

namespace zorel {

class AIPrompts {
 public:
  // The term trimmed; a handle-like term ("@name", "u/name", "r/name",
  // "#tag") only lower-cased; any other term with every non-alphanumeric
  // character made a blank, runs of white space collapsed, trimmed and
  // lower-cased. A blank term gives the empty text.
  static std::string normalizedTermKey(std::string_view term);
};

inline std::string AIPrompts::normalizedTermKey(std::string_view term) {
  const std::string_view trimmed = text::trimWhiteSpace(term);
  if (trimmed.empty()) return {};
  if (trimmed.starts_with("@") || trimmed.starts_with("#") || trimmed.starts_with("u/") || trimmed.starts_with("r/"))
    return text::lowercased(trimmed);
  std::string spaced;
  bool pendingBlank = false;
  for (std::string_view ch : text::graphemes(trimmed)) {
    bool alphanumeric = true;
    for (char32_t c : text::scalarsOf(ch))
      if (!text::isAlphanumericScalar(c)) alphanumeric = false;
    if (!alphanumeric || text::isWhiteSpace(ch)) {
      pendingBlank = !spaced.empty();
      continue;
    }
    if (pendingBlank) spaced += ' ';
    pendingBlank = false;
    spaced += ch;
  }
  return text::lowercased(spaced);
}

}  // namespace zorel

// The term form of the acoustic vocabulary snapshot: how boosting and the
// dictionary passes compare vocabulary terms.
//
// Pure function; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "text/Unicode.h"

namespace zorel {

struct AcousticVocabularySnapshot {
  // Trimmed, runs of white space made one space, lower-cased; none unless
  // 2 to 60 characters long.
  static std::optional<std::string> normalizedTerm(std::string_view term) {
    const std::string collapsed = text::collapsingWhiteSpace(term);
    std::string lower = text::lowercased(collapsed);
    const std::size_t n = text::graphemeCount(lower);
    if (n < 2 || n > 60) return std::nullopt;
    return lower;
  }
};

}  // namespace zorel

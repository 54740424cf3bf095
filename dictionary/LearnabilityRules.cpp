#include "dictionary/LearnabilityRules.h"

#include "dictionary/TokenHeuristics.h"
#include "dictionary/internal/DictionaryText.h"
#include "text/Unicode.h"

#include <unicode/uchar.h>

namespace zorel {

namespace {

// The letters of the token (general categories L and M), lower-cased.
std::string comparableOf(std::string_view token) {
  std::string letters;
  for (char32_t c : text::scalars(dictionary_text::normalizedPhrase(token))) {
    if (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_M_MASK)) text::appendUtf8(letters, c);
  }
  return dictionary_text::lowercased(letters);
}

bool invalid(const TokenProfile& p) { return p.digitCount >= 1 || p.letterCount < 2; }

}  // namespace

std::optional<bool> TokenShapeRules::profileIsObjectivelyInvalid(std::string_view token) const {
  auto p = TokenHeuristics::profile(token);
  if (!p) return std::nullopt;
  return invalid(*p);
}

std::optional<bool> TokenShapeRules::verdictIsEligible(std::string_view original,
                                                       std::string_view corrected) const {
  auto p = TokenHeuristics::profile(original);
  auto q = TokenHeuristics::profile(corrected);
  if (!p || !q) return std::nullopt;
  if (invalid(*p) || invalid(*q)) return false;
  const auto a = comparableOf(original);
  const auto b = comparableOf(corrected);
  if (dictionary_text::graphemeCount(a) < 3 || dictionary_text::graphemeCount(b) < 3) return false;
  return a != b;
}

const TokenShapeRules& TokenShapeRules::instance() {
  static const TokenShapeRules rules;
  return rules;
}

}  // namespace zorel

#include "dictionary/LearnabilityRules.h"

#include "dictionary/internal/DictionaryText.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace zorel {

namespace {

struct Shape {
  std::string comparable;  // the letters, lower-cased
  int letters = 0;
  int digits = 0;
};

std::optional<Shape> shapeOf(std::string_view text) {
  const auto normalized = dictionary_text::normalizedPhrase(text);
  if (normalized.empty()) return std::nullopt;
  const auto u = icu::UnicodeString::fromUTF8(normalized);
  Shape s;
  icu::UnicodeString letters;
  for (int32_t i = 0; i < u.length();) {
    const UChar32 c = u.char32At(i);
    const auto category = U_GET_GC_MASK(c);
    if (category & (U_GC_L_MASK | U_GC_M_MASK)) {
      letters.append(c);
    } else if (u_charType(c) == U_DECIMAL_DIGIT_NUMBER) {
      ++s.digits;
    }
    i = u.moveIndex32(i, 1);
  }
  std::string utf8;
  letters.toUTF8String(utf8);
  // Counted as user-perceived characters, as the full rules count them.
  s.letters = static_cast<int>(dictionary_text::graphemeCount(utf8));
  s.comparable = dictionary_text::lowercased(utf8);
  return s;
}

}  // namespace

std::optional<bool> TokenShapeRules::profileIsObjectivelyInvalid(std::string_view text) const {
  auto s = shapeOf(text);
  if (!s) return std::nullopt;
  return s->digits >= 1 || s->letters < 2;
}

std::optional<bool> TokenShapeRules::verdictIsEligible(std::string_view original,
                                                       std::string_view corrected) const {
  auto p = shapeOf(original);
  auto q = shapeOf(corrected);
  if (!p || !q) return std::nullopt;
  if (p->digits >= 1 || p->letters < 2 || q->digits >= 1 || q->letters < 2) return false;
  if (dictionary_text::graphemeCount(p->comparable) < 3 || dictionary_text::graphemeCount(q->comparable) < 3) {
    return false;
  }
  return p->comparable != q->comparable;
}

const TokenShapeRules& TokenShapeRules::instance() {
  static const TokenShapeRules rules;
  return rules;
}

}  // namespace zorel

#include "history/SearchMatching.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "text/Unicode.h"

namespace zorel {

namespace {

// The fold of one character (grapheme), as UTF-8.
std::string foldCharacter(std::string_view ch) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(ch.data(), static_cast<int32_t>(ch.size())));
  s.foldCase();
  icu::UnicodeString decomposed = U_SUCCESS(status) ? nfkd->normalize(s, status) : s;
  if (U_FAILURE(status)) decomposed = s;
  icu::UnicodeString kept;
  for (int32_t i = 0; i < decomposed.length();) {
    const UChar32 c = decomposed.char32At(i);
    if (u_getIntPropertyValue(c, UCHAR_GENERAL_CATEGORY_MASK) & U_GC_M_MASK) {
      // combining marks go: "é" is "e"
    } else {
      kept.append(c);
    }
    i += U16_LENGTH(c);
  }
  std::string out;
  kept.toUTF8String(out);
  return out;
}

std::int64_t utf16Length(std::string_view s) {
  std::int64_t n = 0;
  for (char32_t c : text::scalarsOf(s)) n += c > 0xFFFF ? 2 : 1;
  return n;
}

// The folded text with, for each folded byte, the original character it came from.
struct Folded {
  std::string text;
  std::vector<std::size_t> owner;  // folded byte → index into chars
  std::vector<std::string_view> chars;
};

Folded fold(std::string_view s) {
  Folded f;
  f.chars = text::graphemes(s);
  for (std::size_t i = 0; i < f.chars.size(); ++i) {
    const std::string part = foldCharacter(f.chars[i]);
    f.text += part;
    f.owner.insert(f.owner.end(), part.size(), i);
  }
  return f;
}

}  // namespace

std::string searchFold(std::string_view text) { return fold(text).text; }

std::vector<SearchMatchRange> searchMatchRanges(std::string_view term, std::string_view shown) {
  std::vector<SearchMatchRange> out;
  if (text::trimWhiteSpace(term).empty() || shown.empty()) return out;
  const std::string needle = searchFold(term);
  if (needle.empty()) return out;
  const Folded hay = fold(shown);
  // UTF-16 offset of each original character.
  std::vector<std::int64_t> offsets(hay.chars.size() + 1, 0);
  for (std::size_t i = 0; i < hay.chars.size(); ++i) offsets[i + 1] = offsets[i] + utf16Length(hay.chars[i]);

  std::size_t from = 0;
  while (from < hay.text.size()) {
    const std::size_t at = hay.text.find(needle, from);
    if (at == std::string::npos) break;
    const std::size_t end = at + needle.size();
    // Marks cover whole characters: the first and the last one touched.
    const std::size_t first = hay.owner[at];
    const std::size_t last = hay.owner[end - 1];
    out.push_back({offsets[first], offsets[last + 1] - offsets[first]});
    // Continue after the last character touched, so matches never overlap.
    from = end;
    while (from < hay.text.size() && hay.owner[from] == last) ++from;
  }
  return out;
}

SearchHighlightColor searchHighlightColor(bool darkAppearance) {
  if (darkAppearance) return {1.0, 0.8, 0.0, 0.40};  // the desktop's yellow
  return {0.55, 0.78, 0.95, 0.45};
}

}  // namespace zorel

#pragma once
// Character tests on vocabulary pieces (UTF-8) shared by the seam merge, the
// repeated-word clean-up, the seam-gap repair and the window seam: Unicode
// punctuation (categories P*), symbols (S*), horizontal white space (space
// separators and the tab), ICU lower-casing and grapheme clusters.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace brannowick::token_text {

inline constexpr std::string_view kWordBoundary = "\xE2\x96\x81"; // U+2581

bool isPunctuation(char32_t c);
bool isSymbol(char32_t c);
bool isHorizontalWhitespace(char32_t c);
bool isLetter(char32_t c);

std::u32string scalars(std::string_view text);
// Whether some scalar fails `inSet` (false for the empty text).
bool hasScalarOutside(std::string_view text, const std::function<bool(char32_t)>& inSet);
// ICU's root-locale lower case.
std::string lowercased(std::string_view text);

// Begins with U+2581 or a space.
bool beginsWord(std::string_view piece);
// The piece without one leading U+2581 or space.
std::string_view withoutWordStart(std::string_view piece);

// The text's extended grapheme clusters.
std::vector<std::string> graphemes(std::string_view text);
// Clusters trimmed from both ends while every scalar of the cluster is in `inSet`.
std::string trimClusters(std::string_view text, const std::function<bool(char32_t)>& inSet);
// Scalars trimmed from both ends while in `inSet`.
std::string trimScalars(std::string_view text, const std::function<bool(char32_t)>& inSet);

} // namespace brannowick::token_text

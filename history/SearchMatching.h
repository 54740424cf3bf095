// How history search compares: case- and diacritic-blind containment, the
// same for the rows a search keeps and for the marks drawn on them. Both
// sides go through one fold (Unicode case folding, compatibility
// decomposition, combining marks removed; no locale), so "Cafe", "CAFE" and
// "Café" are one word to it and "é" finds every "e".
//
//   searchFold("Café")                 == "cafe"
//   searchMatchRanges("aa", "aaaa")    == {{0, 2}, {2, 2}}   // UTF-16 units
//
// Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zorel {

std::string searchFold(std::string_view text);

// A match in the displayed text, in UTF-16 units (what the views mark).
struct SearchMatchRange {
  std::int64_t start = 0;
  std::int64_t length = 0;
  bool operator==(const SearchMatchRange&) const = default;
};

// The non-overlapping occurrences of the term in the text, left to right; a
// match always covers whole characters of the text. A term that is blank
// once trimmed matches nothing; otherwise it matches as typed (a trailing
// space must be in the text too).
std::vector<SearchMatchRange> searchMatchRanges(std::string_view term, std::string_view text);

// The background of a match: system yellow at 40 % on a dark appearance,
// light blue (0.55, 0.78, 0.95) at 45 % on a light one; components 0–1.
struct SearchHighlightColor {
  double red, green, blue, alpha;
};
SearchHighlightColor searchHighlightColor(bool darkAppearance);

}  // namespace zorel

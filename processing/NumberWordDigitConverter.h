// Writes spoken English number words in a transcript as digits ("I have twenty
// five apples" -> "I have 25 apples") and leaves alone what reads better as
// words: single numbers under ten, ordinals, fractions, decades, clock phrases
// ("ten past five"), ranges that share a scale ("two to three million") and
// the caller's protected terms ("Twenty One Pilots"). Dates ("12 slash 25
// slash 2024", "the twenty first of March", "May fifth, nineteen ninety"),
// spoken decimals and "a hundred and five" have rules of their own.
//
//   std::string out = NumberWordDigitConverter::convert(text, protectedTerms);
//
// Every character no rule rewrites reaches the output unchanged, so a text
// without number words comes back byte for byte.
//
// Pure function over immutable word tables built once on first use;
// thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zorel {

class NumberWordDigitConverter {
 public:
  // protectedTerms: dictionary words and aliases, then further terms of the
  // dictation that must keep their words; may be empty.
  static std::string convert(std::string_view text, const std::vector<std::string>& protectedTerms);
};

}  // namespace zorel

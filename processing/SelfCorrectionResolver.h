// Resolves spoken self-corrections in a transcript: a word cut off and said
// again ("the sto- store"), a retraction with a spoken cue ("on Tuesday, no
// wait, Wednesday"; "scratch that"), and a word or short phrase said twice by
// accident ("the the"; "I want to I want to go"). It only removes words, moves
// white space and opening punctuation, carries a capital or a sentence mark
// over, and rejoins; it never invents words.
//
//   SelfCorrectionResolver::resolve("Let's meet on Tuesday, no wait, Wednesday.")
//       == "Let's meet on Wednesday."
//
// A text with no correction comes back byte for byte. Pure function over
// constant tables built once; thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace zorel {

class SelfCorrectionResolver {
 public:
  static std::string resolve(std::string_view text);
};

}  // namespace zorel

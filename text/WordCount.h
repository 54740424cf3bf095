// Word count of a text, by the word boundaries of the user's locale (ICU):
// punctuation and white space are not words; "don't" and "3.14" are one word
// each. Used for word counts and word rates of transcripts.
//
// Thread-safe (no shared state).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zorel {

// 0 for the empty text; invalid UTF-8 bytes count as replacement characters.
std::int64_t countWords(std::string_view utf8Text);
// The words themselves, in order, by the same boundaries.
std::vector<std::string> words(std::string_view utf8Text);

}  // namespace zorel

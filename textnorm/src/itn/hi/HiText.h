// Output pieces of the Hindi rewriting passes: one piece per token copied or
// per written form, joined with single blanks at the end.
// Thread-safe: pure functions.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>
#include "textnorm/src/lib/Text.h"

namespace txnorm::hi {

using Pieces = std::vector<std::string>;

// The pieces of the text between runs of Unicode white space (no empty
// pieces). Devanagari and ASCII text is scanned without a property lookup.
std::vector<std::string_view> split_tokens(std::string_view text);

// The pieces joined in order, with nothing between them.
using txnorm::concat;

// The pieces joined with one U+0020 between neighbours.
std::string join(const Pieces& pieces);

}  // namespace txnorm::hi

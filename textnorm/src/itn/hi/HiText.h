// Output pieces of the Hindi rewriting passes: one piece per token copied or
// per written form, joined with single blanks at the end.
// Thread-safe: pure functions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace txnorm::hi {

using Pieces = std::vector<std::string>;

// The pieces joined with one U+0020 between neighbours.
std::string join(const Pieces& pieces);

}  // namespace txnorm::hi

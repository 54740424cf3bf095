#pragma once
// Small text helpers shared by the hub code.

#include <string>
#include <string_view>

namespace brannowick::internal {

// Whether bytes are valid UTF-8.
bool isValidUtf8(std::string_view bytes);
// At most count user-perceived characters (grapheme clusters) of valid UTF-8 text.
std::string prefixCharacters(std::string_view text, int count);
// Text trimmed of Unicode white space and newlines at both ends (valid UTF-8 in).
std::string trimWhitespace(std::string_view text);
// Text without the scalars `trimmed` accepts at both ends (valid UTF-8 in).
std::string trimScalars(std::string_view text, bool (*trimmed)(char32_t));
// Control characters shown as \xNN so that a log line stays one line.
std::string printable(std::string_view text);

}  // namespace brannowick::internal

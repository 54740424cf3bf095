// UTF-16 positions in UTF-8 text: accessibility text positions are UTF-16
// code units, while the application keeps text as UTF-8.
// Plain functions; thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorel::platform {

// The number of UTF-16 code units of a UTF-8 text (invalid bytes count one each).
std::int64_t utf16Length(std::string_view utf8);
// The text from `start` for `length` UTF-16 units, cut at the text's end:
// empty for a length of 0 or less; none for a start below 0 or past the end,
// or when a cut falls inside a character.
std::optional<std::string> utf16Substring(std::string_view utf8, std::int64_t start, std::int64_t length);
// The UTF-8 byte offset of a UTF-16 position; none past the end or inside a character.
std::optional<std::size_t> utf8OffsetOfUtf16(std::string_view utf8, std::int64_t position);

}  // namespace zorel::platform

#include "platform/accessibility/Utf16Text.h"

namespace zorel::platform {
namespace {

// The byte length and UTF-16 width of the character at `i`.
std::pair<std::size_t, int> characterAt(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
  if (i + n > s.size()) n = 1;
  for (std::size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return {1, 1};
  }
  return {n, n == 4 ? 2 : 1};
}

}  // namespace

std::int64_t utf16Length(std::string_view utf8) {
  std::int64_t units = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto [bytes, width] = characterAt(utf8, i);
    i += bytes;
    units += width;
  }
  return units;
}

std::optional<std::size_t> utf8OffsetOfUtf16(std::string_view utf8, std::int64_t position) {
  if (position < 0) return std::nullopt;
  std::int64_t units = 0;
  std::size_t i = 0;
  while (units < position) {
    if (i >= utf8.size()) return std::nullopt;
    const auto [bytes, width] = characterAt(utf8, i);
    i += bytes;
    units += width;
  }
  if (units != position) return std::nullopt;  // inside a surrogate pair
  return i;
}

std::optional<std::string> utf16Substring(std::string_view utf8, std::int64_t start, std::int64_t length) {
  if (length <= 0) {
    if (start < 0 || !utf8OffsetOfUtf16(utf8, start)) return std::nullopt;
    return std::string();
  }
  const auto from = utf8OffsetOfUtf16(utf8, start);
  if (!from) return std::nullopt;
  const std::int64_t total = utf16Length(utf8);
  const std::int64_t end = std::min(total, start + length);
  const auto to = utf8OffsetOfUtf16(utf8, end);
  if (!to) return std::nullopt;
  return std::string(utf8.substr(*from, *to - *from));
}

}  // namespace zorel::platform

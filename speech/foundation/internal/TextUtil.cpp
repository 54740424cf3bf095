#include "speech/foundation/internal/TextUtil.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <cstdio>
#include <vector>

namespace brannowick::internal {

bool isValidUtf8(std::string_view bytes) {
  int32_t i = 0;
  const auto length = static_cast<int32_t>(bytes.size());
  const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
  while (i < length) {
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

std::string prefixCharacters(std::string_view text, int count) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  u_strFromUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::string(text.substr(0, 0));
  std::vector<UChar> utf16(static_cast<size_t>(length) + 1);
  status = U_ZERO_ERROR;
  u_strFromUTF8(utf16.data(), length + 1, &length, text.data(), static_cast<int32_t>(text.size()), &status);
  if (U_FAILURE(status)) return {};
  UBreakIterator* it = ubrk_open(UBRK_CHARACTER, "", utf16.data(), length, &status);
  if (U_FAILURE(status)) return {};
  int32_t end = 0;
  int n = 0;
  for (int32_t b = ubrk_next(it); b != UBRK_DONE && n < count; b = ubrk_next(it), ++n) end = b;
  ubrk_close(it);
  std::string out(static_cast<size_t>(end) * 3 + 1, '\0');
  int32_t outLength = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &outLength, utf16.data(), end, &status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<size_t>(outLength));
  return out;
}

std::string trimScalars(std::string_view text, bool (*trimmed)(char32_t)) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t start = 0;
  while (start < length) {
    int32_t next = start;
    UChar32 c;
    U8_NEXT(s, next, length, c);
    if (c < 0 || !trimmed(static_cast<char32_t>(c))) break;
    start = next;
  }
  int32_t end = length;
  while (end > start) {
    int32_t previous = end;
    UChar32 c;
    U8_PREV(s, 0, previous, c);
    if (c < 0 || !trimmed(static_cast<char32_t>(c))) break;
    end = previous;
  }
  return std::string(text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
}

std::string trimWhitespace(std::string_view text) {
  return trimScalars(text, [](char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)) || c == 0x85; });
}

std::string printable(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

}  // namespace brannowick::internal

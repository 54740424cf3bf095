#include "textnorm/src/itn/fr/FrText.h"

#include <unicode/uchar.h>

#include <limits>

#include "textnorm/src/lib/Text.h"

namespace txnorm::fr {

std::string lower(std::string_view text) {
  // Dictated French is nearly always lower case already: copy it when no
  // character changes under lower-casing, and leave the rest to ICU.
  std::string out(text);
  for (std::size_t pos = 0; pos < out.size();) {
    unsigned char byte = static_cast<unsigned char>(out[pos]);
    if (byte < 0x80) {
      if (byte >= 'A' && byte <= 'Z') out[pos] = static_cast<char>(byte - 'A' + 'a');
      ++pos;
      continue;
    }
    char32_t c = next_code_point(out, pos);
    if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_CHANGES_WHEN_LOWERCASED)) {
      return lower_full(text);
    }
  }
  return out;
}

std::string_view lowered_span(std::string_view span) {
  // One thread-local object, so that a call costs one look-up of thread
  // storage.
  struct Memo {
    std::string span;
    std::string lowered;
    std::string_view result;
    bool filled = false;
  };
  thread_local Memo memo;
  if (memo.filled && span == memo.span) return memo.result;
  memo.span.assign(span);
  memo.lowered = lower(span);
  memo.result = trim(memo.lowered);
  memo.filled = true;
  return memo.result;
}

bool is_white_space_at(std::string_view text, std::size_t pos, std::size_t& next) {
  unsigned char byte = static_cast<unsigned char>(text[pos]);
  if (byte < 0x80) {
    next = pos + 1;
    return byte == ' ' || (byte >= 0x09 && byte <= 0x0D);
  }
  next = pos;
  return is_white_space(next_code_point(text, next));
}


std::string to_grouped_decimal(Int128 value) {
  std::string digits = to_decimal(value);
  std::size_t sign = (!digits.empty() && digits[0] == '-') ? 1 : 0;
  std::size_t count = digits.size() - sign;
  if (count < 4) return digits;
  std::string out(digits, 0, sign);
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0 && (count - i) % 3 == 0) out.push_back(' ');
    out.push_back(digits[sign + i]);
  }
  return out;
}

std::optional<std::int64_t> to_int64(Int128 value) {
  if (value < std::numeric_limits<std::int64_t>::min() || value > std::numeric_limits<std::int64_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(value);
}

std::string replace_with_space(std::string_view text, std::string_view from) {
  return replace_all(text, from, " ");
}

std::string remove_all(std::string_view text, std::string_view from) { return replace_all(text, from, ""); }

}  // namespace txnorm::fr

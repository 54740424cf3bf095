#include "textnorm/src/itn/es/EsText.h"

#include "textnorm/src/lib/Text.h"

namespace txnorm::es {

std::string prepare(std::string_view span) {
  return std::string(trim(lower_full(trim(span))));
}

std::string to_decimal(Int128 value) {
  if (value == 0) return "0";
  bool negative = value < 0;
  // The magnitude as unsigned, so that the most negative value has one.
  unsigned __int128 magnitude = negative ? -static_cast<unsigned __int128>(value)
                                         : static_cast<unsigned __int128>(value);
  char buffer[48];
  std::size_t at = sizeof(buffer);
  while (magnitude > 0) {
    buffer[--at] = static_cast<char>('0' + static_cast<int>(magnitude % 10));
    magnitude /= 10;
  }
  if (negative) buffer[--at] = '-';
  return std::string(buffer + at, sizeof(buffer) - at);
}

std::string to_decimal_pad2(Int128 value) {
  if (value >= 0 && value < 10) return "0" + to_decimal(value);
  return to_decimal(value);
}

std::string join_words(const std::vector<std::string_view>& words, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) {
    if (i > from) out.push_back(' ');
    out += words[i];
  }
  return out;
}

}  // namespace txnorm::es

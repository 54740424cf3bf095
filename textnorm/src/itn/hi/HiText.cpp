#include "textnorm/src/itn/hi/HiText.h"

#include "textnorm/src/lib/Text.h"

namespace txnorm::hi {

std::vector<std::string_view> split_tokens(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = std::string_view::npos;
  for (std::size_t pos = 0; pos < text.size();) {
    auto c = static_cast<unsigned char>(text[pos]);
    std::size_t length = 1;
    bool space = false;
    if (c < 0x80) {
      space = c == ' ' || (c >= 0x09 && c <= 0x0D);
    } else if (c == 0xE0 && pos + 2 < text.size() &&
               (static_cast<unsigned char>(text[pos + 1]) == 0xA4 || static_cast<unsigned char>(text[pos + 1]) == 0xA5)) {
      length = 3;  // U+0900 to U+097F, never white space
    } else {
      std::size_t next = pos;
      space = is_white_space(next_code_point(text, next));
      length = next - pos;
    }
    if (space) {
      if (start != std::string_view::npos) out.push_back(text.substr(start, pos - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = pos;
    }
    pos += length;
  }
  if (start != std::string_view::npos) out.push_back(text.substr(start));
  return out;
}

std::string join(const Pieces& pieces) {
  std::size_t size = 0;
  for (const std::string& p : pieces) size += p.size() + 1;
  std::string out;
  out.reserve(size);
  for (const std::string& p : pieces) {
    if (!out.empty() || &p != &pieces.front()) out.push_back(' ');
    out += p;
  }
  return out;
}

}  // namespace txnorm::hi

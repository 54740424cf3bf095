#include "textnorm/src/tn/shared/TnTextHelpers.h"

#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string strip_commas(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != ',') out.push_back(c);
  }
  return out;
}

std::string keep_digits(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (is_digit(c)) out.push_back(c);
  }
  return out;
}

std::string keep_number_chars(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (is_digit(c) || c == ',' || c == '.') out.push_back(c);
  }
  return out;
}

bool has_non_digit(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return !is_digit(c); });
}

std::optional<std::uint32_t> parse_u32(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (!is_digit(c)) return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::vector<std::string_view> split_on(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

bool has_ascii_digit(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return is_digit(c); });
}

namespace {

// White space at `pos`, stepping `pos` past the character; ASCII without a
// table lookup.
bool white_space_at(std::string_view text, std::size_t& pos) {
  auto byte = static_cast<unsigned char>(text[pos]);
  if (byte < 0x80) {
    ++pos;
    return byte == ' ' || (byte >= 0x09 && byte <= 0x0D);
  }
  return is_white_space(next_code_point(text, pos));
}

}  // namespace

bool has_white_space(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    if (white_space_at(text, pos)) return true;
  }
  return false;
}

std::size_t word_count_at_most(std::string_view text, std::size_t limit) {
  std::size_t count = 0;
  bool in_word = false;
  for (std::size_t pos = 0; pos < text.size();) {
    bool space = white_space_at(text, pos);
    if (!space && !in_word && ++count > limit) return count;
    in_word = !space;
  }
  return count;
}

}  // namespace txnorm

// Character filters, a test, an unsigned parse and a row ordering shared by
// the written-to-spoken rules of several languages.
// Thread-safe: pure functions.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "textnorm/src/lib/Text.h"

namespace txnorm {

// The text without any U+002C.
std::string strip_commas(std::string_view text);
// Only the ASCII digits of the text, in order.
std::string keep_digits(std::string_view text);
// Only the ASCII digits, "," and "." of the text, in order.
std::string keep_number_chars(std::string_view text);
// True when the text holds a character that is not an ASCII digit.
bool has_non_digit(std::string_view text);
// An optional single leading "+", then one or more ASCII digits, at most 4294967295.
std::optional<std::uint32_t> parse_u32(std::string_view text);

// One row of a constant word table: a written form and what is said for it.
struct WrittenSpoken {
  std::string_view written;
  std::string_view spoken;
};

// The row whose written form starts at `pos` of the text, if any (the first in
// table order).
template <std::size_t N>
const WrittenSpoken* written_at(const WrittenSpoken (&table)[N], std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return nullptr;
  for (const WrittenSpoken& row : table) {
    if (row.written[0] == text[pos] && text.substr(pos, row.written.size()) == row.written) return &row;
  }
  return nullptr;
}

// ASCII-only character classes and casing.
inline bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
std::string ascii_upper(std::string_view text);

// trim() for a span: the span search hands rules spans without outer white
// space, so ends that are plain ASCII are checked here without a call.
inline std::string_view trim_span(std::string_view span) {
  auto plain = [](char c) {
    auto b = static_cast<unsigned char>(c);
    return b < 0x80 && b != ' ' && (b < 0x09 || b > 0x0D);
  };
  if (!span.empty() && plain(span.front()) && plain(span.back())) return span;
  return trim(span);
}

// Cheap shape tests that let a rule turn down most spans of a sentence before
// reading them.
bool has_ascii_digit(std::string_view text);
bool has_white_space(std::string_view text);
// The number of words (runs between Unicode white space), counting no further
// than limit + 1.
std::size_t word_count_at_most(std::string_view text, std::size_t limit);

// Without every trailing repetition of `suffix` ("5thth" -> "5" for "th").
inline std::string_view strip_repeated_suffix(std::string_view text, std::string_view suffix) {
  while (!suffix.empty() && text.ends_with(suffix)) text.remove_suffix(suffix.size());
  return text;
}

// The pieces between every occurrence of `separator`, empty ones kept: "a..b"
// gives "a", "", "b"; a text without it is one piece.
std::vector<std::string_view> split_on(std::string_view text, char separator);

// Stable sort by the key's byte length, longest first (tries "mm³" before "m³").
template <typename Value>
std::vector<std::pair<std::string, Value>> sort_by_key_length_desc(
    std::vector<std::pair<std::string, Value>> rows) {
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  return rows;
}

}  // namespace txnorm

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

// ASCII-only character classes and casing.
inline bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
std::string ascii_upper(std::string_view text);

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

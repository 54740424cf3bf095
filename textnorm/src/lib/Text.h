// UTF-8 text operations shared by every part of the normaliser: validation,
// Unicode white space, trimming and case mapping. Character semantics come from
// ICU so that white space and lower-casing follow the Unicode standard.
// Thread-safe: pure functions.
#pragma once

#include <cassert>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace txnorm {

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// Unicode White_Space property.
bool is_white_space(char32_t c);

// Decodes one code point at `pos` (which must be a character boundary of valid
// UTF-8) and advances `pos` past it. Invalid bytes decode as U+FFFD.
char32_t next_code_point(std::string_view text, std::size_t& pos);

// Appends the UTF-8 encoding of `c`.
void append_utf8(std::string& out, char32_t c);

// Decodes the text into code points (invalid bytes become U+FFFD).
std::u32string to_code_points(std::string_view text);

// Encodes code points as UTF-8.
std::string from_code_points(std::u32string_view cps);

// The run of characters for which `in_run` holds that ends at `end`: where it
// starts; and the one that starts at `start`: where it ends.
template <class Pred>
std::size_t run_start(std::u32string_view chars, std::size_t end, Pred in_run) {
  while (end > 0 && in_run(chars[end - 1])) --end;
  return end;
}
template <class Pred>
std::size_t run_end(std::u32string_view chars, std::size_t start, Pred in_run) {
  while (start < chars.size() && in_run(chars[start])) ++start;
  return start;
}

// ASCII digits for characters that each stand for one digit; `digit_value`
// gives a character's digit (an optional int). Every character must have one.
template <class DigitValue>
std::string ascii_digits(std::u32string_view chars, DigitValue digit_value) {
  std::string out;
  out.reserve(chars.size());
  for (char32_t c : chars) {
    auto d = digit_value(c);
    assert(d && "only digit characters are passed");
    if (d) out.push_back(static_cast<char>('0' + *d));
  }
  return out;
}

// words[from, to) (clamped to the list) joined with single spaces.
std::string join_words(const std::vector<std::string_view>& words, std::size_t from, std::size_t to);

// The pieces one after another.
std::string concat(std::initializer_list<std::string_view> pieces);

// Removes Unicode white space from both ends / the start / the end.
std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);

// Splits at runs of Unicode white space; no empty pieces.
std::vector<std::string_view> split_white_space(std::string_view text);

// Full Unicode lower-casing (the default mapping, final sigma included).
std::string lower_full(std::string_view text);

// Copies with only ASCII letters changed.
std::string ascii_lower(std::string_view text);
bool ascii_iequals(std::string_view a, std::string_view b);

// Replaces every occurrence of `from` (non-empty) by `to`, left to right.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

// Replaces every run of two or more U+0020 by one.
std::string collapse_spaces(std::string_view text);

}  // namespace txnorm

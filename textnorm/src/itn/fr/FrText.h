// Small text and number helpers of the French spoken-to-written rules.
// Lengths and positions are in bytes of UTF-8 text.
// Thread-safe: pure functions (lowered_span keeps a per-thread copy of its
// last result, which no other thread sees).
#pragma once

#include "textnorm/src/lib/RuleHelpers.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "textnorm/src/lib/Text.h"

namespace txnorm::fr {

using Int128 = __int128;

inline bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The text without its last `n` bytes; the caller has checked the ending.
inline std::string_view drop_suffix(std::string_view text, std::size_t n) {
  return text.substr(0, text.size() - n);
}

// The span as every French tagger reads it: full Unicode lower-casing, then
// Unicode white space trimmed at both ends. Every tagger of the cascade asks
// for the same span in turn, so the result is kept per thread and the case
// mapping runs once per span. The view stays valid until the next call on the
// same thread: a tagger calls this once, on entry, and hands the view only to
// code that never calls it again (the `_lowered` forms of the other taggers).
std::string_view lowered_span(std::string_view span);

// Full Unicode lower-casing; skips ICU when no character changes.
std::string lower(std::string_view text);

using txnorm::to_decimal;  // decimal digits, "-" first when negative

// Decimal digits of the magnitude with one blank before every group of three
// counted from the right once there are four digits or more ("1 234 567");
// "-" in front of a negative value.
std::string to_grouped_decimal(Int128 value);

// At least two digits: a single digit gets a "0" in front ("05"); a negative
// value keeps its sign ("-05").
using txnorm::to_decimal_pad2;

// The value when it fits a signed 64-bit integer.
std::optional<std::int64_t> to_int64(Int128 value);

// Calls `f(word)` for each piece between runs of Unicode white space, in
// order, until `f` returns false; false when it was stopped. No allocation.
template <typename F>
bool for_each_word(std::string_view text, F&& f);

// Every occurrence of `from` (non-empty) replaced by one blank, left to right
// without overlap.
std::string replace_with_space(std::string_view text, std::string_view from);

// Every occurrence of `from` (non-empty) removed.
std::string remove_all(std::string_view text, std::string_view from);

// The pieces one after another.
using txnorm::concat;

// The words joined with single blanks.
using txnorm::join_words;

bool is_white_space_at(std::string_view text, std::size_t pos, std::size_t& next);

template <typename F>
bool for_each_word(std::string_view text, F&& f) {
  std::size_t pos = 0;
  std::size_t start = std::string_view::npos;
  while (pos < text.size()) {
    std::size_t next = pos;
    if (is_white_space_at(text, pos, next)) {
      if (start != std::string_view::npos) {
        if (!f(text.substr(start, pos - start))) return false;
        start = std::string_view::npos;
      }
    } else if (start == std::string_view::npos) {
      start = pos;
    }
    pos = next;
  }
  if (start != std::string_view::npos) return f(text.substr(start));
  return true;
}

}  // namespace txnorm::fr

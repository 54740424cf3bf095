// Small text and number helpers of the English spoken-to-written rules.
// Lengths are in bytes unless a name says characters (Unicode code points).
// Thread-safe: pure functions.
#pragma once

#include "textnorm/src/lib/RuleHelpers.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "textnorm/src/lib/Text.h"

namespace txnorm::en {

using Int128 = __int128;

inline bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

using txnorm::to_decimal;  // decimal digits, "-" first when negative

// Decimal digits padded with zeros to at least two digits ("-05" for -5).
using txnorm::to_decimal_pad2;

// Value of a run of ASCII digits (leading zeros allowed); nothing for an empty
// run, another character or a value above 2^127 - 1.
std::optional<Int128> parse_digit_string(std::string_view digits);

// The words joined with single spaces.
using txnorm::join_words;
inline std::string join_words(const std::vector<std::string_view>& words, std::size_t from = 0) {
  return join_words(words, from, words.size());
}

// Number of characters (code points) of valid UTF-8.
std::size_t char_count(std::string_view text);

// The last `n` characters of the text (all of it when it is shorter).
std::string_view last_chars(std::string_view text, std::size_t n);

// The text without its last `n` characters (empty when it is shorter).
std::string_view drop_last_chars(std::string_view text, std::size_t n);

// First occurrence of an ASCII needle, ASCII letters compared without regard to
// case; npos when absent.
std::size_t ascii_ifind(std::string_view text, std::string_view needle, std::size_t from = 0);

// Trimming and splitting at Unicode white space, quicker on ASCII text.
std::string_view trim(std::string_view text);
std::vector<std::string_view> split_words(std::string_view text);

// Lower-cased (full Unicode mapping) and trimmed copy of a span.
std::string lower_trimmed(std::string_view span);

// Every piece between occurrences of a non-empty separator, empty pieces kept.
std::vector<std::string_view> split_at_every(std::string_view text, std::string_view separator);

bool is_ascii_letter(char c);
bool is_ascii_digit(char c);
bool is_ascii(std::string_view text);

// Cheap tests on pure-ASCII text, ASCII letters compared without regard to
// case, used to turn spans away before any copy is made. `lower` is in lower case.
bool ascii_istarts_with(std::string_view text, std::string_view lower);
bool ascii_iends_with(std::string_view text, std::string_view lower);

// First / last piece between ASCII white space of trimmed ASCII text.
std::string_view first_ascii_word(std::string_view text);
std::string_view last_ascii_word(std::string_view text);

// A word of at most 23 ASCII characters, lower-cased into a fixed buffer;
// longer words are no word of any table and come out empty.
class LowerWord {
 public:
  explicit LowerWord(std::string_view word);
  std::string_view view() const { return {buffer_, size_}; }

 private:
  char buffer_[24];
  std::size_t size_ = 0;
};

// ASCII lower-case copy of a pure-ASCII text, kept on the stack when short;
// for the quick substring tests that turn spans away.
class LowerAscii {
 public:
  explicit LowerAscii(std::string_view text);
  LowerAscii(const LowerAscii&) = delete;
  LowerAscii& operator=(const LowerAscii&) = delete;
  std::string_view view() const { return view_; }
  bool contains(std::string_view lower) const { return view_.find(lower) != std::string_view::npos; }

 private:
  char small_[256];
  std::string large_;
  std::string_view view_;
};

// Remembers, per thread, the last span in which a substring test found
// nothing. The span search offers the spans from one start longest first, so
// the shorter ones are prefixes of that span and cannot hold the substring
// either. Used by taggers whose first test is "does the span contain X".
class PrefixMissMemo {
 public:
  // True when `span` is a prefix of the remembered span (same bytes).
  bool covers(std::string_view span) const;
  void remember(std::string_view span);

 private:
  const char* data_ = nullptr;
  std::string copy_;
};

// Calls `f(raw_word, lowered_word)` for each word of pure-ASCII text, split at
// ASCII white space, until `f` returns false; false when it was stopped.
template <typename F>
bool for_each_ascii_word(std::string_view text, F&& f) {
  std::size_t pos = 0;
  const std::size_t n = text.size();
  auto space = [](char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); };
  while (pos < n) {
    while (pos < n && space(text[pos])) ++pos;
    if (pos == n) break;
    std::size_t start = pos;
    while (pos < n && !space(text[pos])) ++pos;
    std::string_view raw = text.substr(start, pos - start);
    LowerWord lowered(raw);
    if (!f(raw, lowered.view())) return false;
  }
  return true;
}

}  // namespace txnorm::en

namespace txnorm {

// The characters 0 to 9 of the text, in order; everything else dropped.
std::string itn_digits_only(std::string_view text);

}  // namespace txnorm

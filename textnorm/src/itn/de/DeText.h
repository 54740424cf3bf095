// Small text and number helpers of the German spoken-to-written rules.
// Lengths and positions are in bytes of UTF-8 text.
// Thread-safe: pure functions; LoweredSpan is a per-call value.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace txnorm::de {

using Int128 = __int128;

inline bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The text without `suffix` at its end; the caller has checked that it ends with it.
inline std::string_view drop_suffix(std::string_view text, std::string_view suffix) {
  return text.substr(0, text.size() - suffix.size());
}

// Decimal digits of a value, "-" first when it is negative; no grouping.
std::string to_decimal(Int128 value);

// At least two digits: "0" in front of a single digit ("05"); a negative value
// keeps its sign and gets no zeros ("-5").
std::string to_decimal_pad2(Int128 value);

// The words joined with single blanks.
std::string join_words(const std::vector<std::string_view>& words, std::size_t from, std::size_t to);

// Full Unicode lower-casing; repeated calls with the same text (every tagger of
// the cascade lower-cases the same span) are served from a per-thread copy of
// the last result, so the case mapping runs once per span.
std::string lower_cached(std::string_view text);

// A candidate span as the taggers read it: trimmed and lower-cased, with the
// way back to the spelling it had before lower-casing, for the words a written
// form keeps as spoken (scale words, day periods, zone letters, articles).
class LoweredSpan {
 public:
  explicit LoweredSpan(std::string_view span);

  // The trimmed, lower-cased text. Views into it stay valid while the object lives.
  std::string_view text() const { return lower_; }

  // The spoken spelling of `piece`, a view into text() that begins and ends on
  // character boundaries. When the lower-cased text cannot be mapped back
  // character by character, the lower-cased piece itself.
  std::string original(std::string_view piece) const;

 private:
  std::string_view spoken_;  // the trimmed span as given
  std::string lower_;
};

}  // namespace txnorm::de

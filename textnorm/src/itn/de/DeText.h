// Small text and number helpers of the German spoken-to-written rules.
// Lengths and positions are in bytes of UTF-8 text.
// Thread-safe: pure functions; LoweredSpan is a per-call value.
#pragma once

#include "textnorm/src/lib/RuleHelpers.h"

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "textnorm/src/lib/Text.h"

namespace txnorm::de {

using Int128 = __int128;

inline bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The text without `suffix` at its end; the caller has checked that it ends with it.
inline std::string_view drop_suffix(std::string_view text, std::string_view suffix) {
  return text.substr(0, text.size() - suffix.size());
}

using txnorm::to_decimal;  // decimal digits, "-" first when negative

// At least two digits: "0" in front of a single digit ("05"); a negative value
// keeps its sign and gets no zeros ("-5").
inline std::string to_decimal_pad2(Int128 value) { return to_decimal_pad_digit(value); }

// The pieces one after another.
using txnorm::concat;

// The words joined with single blanks.
using txnorm::join_words;

// Words of a text, cut at runs of Unicode white space (and at hyphens when
// asked), read one by one without building a list.
class WordCursor {
 public:
  explicit WordCursor(std::string_view text, bool hyphens = false) : text_(text), hyphens_(hyphens) {}

  // The next word; false when there is none left.
  bool next(std::string_view& word);

 private:
  bool is_cut(std::size_t& pos) const;  // advances past the character at pos

  std::string_view text_;
  std::size_t pos_ = 0;
  bool hyphens_;
};

// Number of words of the text, counting no further than `limit`.
std::size_t count_words(std::string_view text, std::size_t limit);

// The last word of the text (empty when it has none).
std::string_view last_word(std::string_view text);

// The full Unicode lower-case form of the text, as LoweredSpan keeps it; the
// reference form reads the leading ASCII bytes one by one.
std::string lower_span(std::string_view text);
std::string lower_span_reference(std::string_view text);

// A candidate span as the taggers read it: trimmed and lower-cased, with the
// way back to the spelling it had before lower-casing, for the words a written
// form keeps as spoken (scale words, day periods, zone letters, articles).
//
// Every tagger of the cascade reads the same span in turn, so the lower-cased
// form of the last span read on this thread is kept and shared: the case
// mapping runs once per span, not once per tagger.
class LoweredSpan {
 public:
  explicit LoweredSpan(std::string_view span);

  // The trimmed, lower-cased text. Views into it stay valid while the object lives.
  std::string_view text() const { return entry_->lower; }

  // The spoken spelling of `piece`, a view into text() that begins and ends on
  // character boundaries. When the lower-cased text cannot be mapped back
  // character by character, the lower-cased piece itself.
  std::string original(std::string_view piece) const;

 private:
  struct Entry {
    std::string spoken;  // the trimmed span as given
    std::string lower;
  };
  std::shared_ptr<const Entry> entry_;
};

}  // namespace txnorm::de

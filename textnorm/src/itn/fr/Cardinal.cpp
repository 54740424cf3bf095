#include "textnorm/src/itn/fr/Cardinal.h"

#include <array>
#include <unordered_set>

#include "textnorm/src/itn/fr/FrText.h"
#include "textnorm/src/itn/fr/Tables.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {

using fr::Int128;

namespace {

// Every word the parser reads, and "et", in one set: one look-up per piece.
bool is_number_piece(std::string_view word) {
  static const std::unordered_set<std::string_view> pieces = [] {
    std::unordered_set<std::string_view> words{"vingt", "vingts", "et"};
    for (const auto& entry : FR_ITN_UNIT_WORDS()) words.insert(entry.first);
    for (const auto& entry : FR_ITN_TENS_WORDS()) words.insert(entry.first);
    for (const auto& entry : FR_ITN_SCALE_WORDS()) words.insert(entry.first);
    return words;
  }();
  // No number word is shorter than two bytes or longer than nine.
  return word.size() >= 2 && word.size() <= 9 && pieces.count(word) != 0;
}

// A cheap test that turns most non-numbers away before any copy is made: the
// words the parser ends up reading are the pieces between white space and
// hyphens, less some "et", so every such piece must be a number word or "et".
bool only_number_pieces(std::string_view text) {
  return fr::for_each_word(text, [](std::string_view word) {
    std::size_t from = 0;
    while (from <= word.size()) {
      std::size_t hyphen = word.find('-', from);
      std::string_view piece = word.substr(from, hyphen == std::string_view::npos ? std::string_view::npos
                                                                                 : hyphen - from);
      if (!piece.empty() && !is_number_piece(piece)) return false;
      if (hyphen == std::string_view::npos) break;
      from = hyphen + 1;
    }
    return true;
  });
}

}  // namespace

std::optional<Int128> itn_fr_number_words(std::string_view text) {
  if (!only_number_pieces(text)) return std::nullopt;
  std::string spaced(text);
  for (char& c : spaced) {
    if (c == '-') c = ' ';
  }
  spaced = fr::replace_with_space(spaced, " et ");
  const auto words = split_white_space(spaced);
  if (words.empty()) return std::nullopt;

  const auto& scales = FR_ITN_SCALE_WORDS();
  const auto& units = FR_ITN_UNIT_WORDS();
  const auto& tens = FR_ITN_TENS_WORDS();
  // Sums and products are checked: a phrase beyond the 128-bit range reads as
  // no number rather than a wrapped one.
  Int128 total = 0;
  Int128 group = 0;
  Int128 last = 0;
  auto add = [](Int128& into, Int128 value) { return !__builtin_add_overflow(into, value, &into); };
  for (std::string_view word : words) {
    if (auto s = scales.find(word); s != scales.end()) {
      const auto scale = static_cast<Int128>(s->second);
      if (scale == 100) {
        if (group == 0) {
          group = 100;
        } else if (__builtin_mul_overflow(group, scale, &group)) {
          return std::nullopt;
        }
      } else {
        Int128 closed = 0;
        if (__builtin_mul_overflow(group == 0 ? Int128{1} : group, scale, &closed)) return std::nullopt;
        if (!add(total, closed)) return std::nullopt;
        group = 0;
      }
      last = 0;
    } else if (auto u = units.find(word); u != units.end()) {
      last = static_cast<Int128>(u->second);
      if (!add(group, last)) return std::nullopt;
    } else if (auto t = tens.find(word); t != tens.end()) {
      last = static_cast<Int128>(t->second);
      if (!add(group, last)) return std::nullopt;
    } else if (word == "vingt" || word == "vingts") {
      if (last == 2 || last == 3 || last == 4) {
        // "quatre vingt": the number before multiplies twenty.
        if (!add(group, 19 * last)) return std::nullopt;
        last = 20 * last;
      } else {
        if (!add(group, 20)) return std::nullopt;
        last = 20;
      }
    } else {
      return std::nullopt;
    }
  }
  Int128 value = 0;
  if (__builtin_add_overflow(total, group, &value)) return std::nullopt;
  if (value == 0) return std::nullopt;
  return value;
}

std::optional<std::string> itn_fr_cardinal_tag(std::string_view span) {
  std::string_view text = fr::lowered_span(span);
  static constexpr std::array<std::string_view, 10> kSingleDigits = {
      "un", "une", "deux", "trois", "quatre", "cinq", "six", "sept", "huit", "neuf"};
  for (std::string_view digit : kSingleDigits) {
    if (text == digit) return std::nullopt;
  }
  if (text == "zero") return std::string("zero");
  std::string_view rest = text;
  bool negative = false;
  if (rest.size() > 5 && rest.substr(0, 6) == "moins ") {
    negative = true;
    rest.remove_prefix(6);
  }
  auto value = itn_fr_number_words(rest);
  if (!value) return std::nullopt;
  if (fr::contains(text, " ")) {
    // Substring markers: "mil" also admits any word holding it.
    static constexpr std::array<std::string_view, 15> kMarkers = {
        "cent",     "cents",     "mille",    "mil",       "million",  "millions",  "milliard", "milliards",
        "billion",  "billions",  "billiard", "billiards", "trillion", "trillions", " et "};
    bool marked = false;
    for (std::string_view marker : kMarkers) {
      if (fr::contains(text, marker)) {
        marked = true;
        break;
      }
    }
    if (!marked) return std::nullopt;
  }
  return fr::to_decimal(negative ? -*value : *value);
}

}  // namespace txnorm

#include "textnorm/src/itn/hi/Measure.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "textnorm/src/itn/hi/Cardinal.h"
#include "textnorm/src/itn/hi/HiText.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

using Tokens = std::vector<std::string_view>;

struct Unit {
  std::array<std::string_view, 3> phrases;  // unused phrases are empty
  std::string_view symbol;
};

// In matching order: a longer phrase comes before a shorter one starting with
// the same word ("किलोमीटर प्रति घंटा" before "किलोमीटर").
constexpr std::array<Unit, 29> kMeasures = {{
    {{"वर्गसेंटीमीटर", "वर्ग सेंटीमीटर"}, "cm²"},
    {{"क्यूबिकमिलीमीटर", "क्यूबिक मिलीमीटर", "घन मिलीमीटर"}, "mm³"},
    {{"वर्ग माइक्रोमीटर"}, "µm²"},
    {{"घन फीट", "घनफीट"}, "ft³"},
    {{"किलोमीटर प्रति घंटा"}, "km/h"},
    {{"मील प्रति घंटा"}, "mi/h"},
    {{"मीट्रिक टन"}, "t"},
    {{"मिलीमीटर"}, "mm"},
    {{"मिलिग्राम"}, "mg"},
    {{"माइक्रॉन"}, "µm"},
    {{"सेल्सियस"}, "°C"},
    {{"डेसिग्राम"}, "dg"},
    {{"कैल्विन"}, "K"},
    {{"किलोमीटर"}, "km"},
    {{"हेक्टेयर"}, "ha"},
    {{"ऐंपीयर"}, "A"},
    {{"गैलन"}, "gal"},
    {{"महीने", "महीना"}, "mo"},
    {{"दर्जन"}, "doz"},
    {{"लीटर"}, "L"},
    {{"पिंट"}, "pt"},
    {{"ग्राम"}, "g"},
    {{"इंच"}, "in"},
    {{"फुट"}, "ft"},
    {{"एकड़"}, "ac"},
    {{"किग्रा"}, "kg"},
    {{"मीटर"}, "m"},
    {{"वर्ष"}, "yr"},
    {{"घंटे", "घंटा"}, "h"},
}};

constexpr std::string_view kBy = "बाई";
constexpr std::string_view kPoint = "दशमलव";

bool is_number_or_scale(std::string_view w) {
  return itn_hi_number_value(w).has_value() || itn_hi_scale_word_value(w).has_value();
}

// Every phrase of the unit table in matching order, built once.
const std::vector<hi::SplitPhrase>& split_phrases() {
  static const std::vector<hi::SplitPhrase> phrases = hi::split_phrases_of(kMeasures);
  return phrases;
}

// The unit whose phrase matches at `p`: its symbol and the tokens it takes.
std::optional<std::pair<std::string_view, std::size_t>> unit_at(const Tokens& tokens, std::size_t p) {
  for (const hi::SplitPhrase& phrase : split_phrases()) {
    if (hi::words_at(phrase.words, tokens, p)) return std::make_pair(phrase.symbol, phrase.words.size());
  }
  return std::nullopt;
}

// A value with up to two decimals: trailing zeros and a bare point dropped.
std::string written_hundredths(std::int64_t hundredths) {
  bool negative = hundredths < 0;
  std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(hundredths) : static_cast<std::uint64_t>(hundredths);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%s%llu.%02llu", negative ? "-" : "", static_cast<unsigned long long>(magnitude / 100),
                static_cast<unsigned long long>(magnitude % 100));
  std::string ascii = buffer;
  while (ascii.back() == '0') ascii.pop_back();
  if (ascii.back() == '.') ascii.pop_back();
  std::string out;
  itn_hi_localize_digits(ascii, out);
  return out;
}

// The written number part of a quantity, or nothing.
std::optional<std::string> convert(const Tokens& part) {
  std::string_view f = part[0];
  if (part.size() == 1 && f == "ढाई") return std::string("२.५");
  if (part.size() == 1 && f == "डेढ़") return std::string("१.५");
  if (part.size() > 1 && itn_hi_is_fraction_word(f)) {
    Tokens rest(part.begin() + 1, part.end());
    if (auto x = itn_hi_parse_with_fraction(rest)) {
      std::int64_t m = itn_hi_smallest_scale(rest);
      std::int64_t whole = 0;
      if (f == "ढाई" || f == "डेढ़") {
        if (__builtin_add_overflow(*x, f == "ढाई" ? m + m / 2 : m / 2, &whole)) return std::nullopt;
        return itn_hi_devanagari_number(whole);
      }
      // Quarters and halves of the smallest scale, in hundredths.
      std::int64_t quarter = 0;
      std::int64_t hundredths = 0;
      std::int64_t delta = 0;
      if (f == "सवा") delta = 1;
      if (f == "साढ़े") delta = 2;
      if (f == "पौन" || f == "पौने" || f == "पौना") delta = -1;
      if (__builtin_mul_overflow(m, std::int64_t{25}, &quarter) ||
          __builtin_mul_overflow(*x, std::int64_t{100}, &hundredths) ||
          __builtin_add_overflow(hundredths, delta * quarter, &hundredths)) {
        return std::nullopt;
      }
      return written_hundredths(hundredths);
    }
  }
  auto value = itn_hi_parse_with_fraction(part);
  if (!value) return std::nullopt;
  return itn_hi_devanagari_number(*value);
}

// The dimension form at `s`: the piece and the position after it.
std::optional<std::pair<std::string, std::size_t>> dimension(const Tokens& tokens, std::size_t s) {
  std::size_t n = tokens.size();
  std::size_t limit = std::min(s + 8, n);
  for (std::size_t k = s + 1; k < limit; ++k) {
    if (tokens[k] != kBy) continue;
    if (!std::all_of(tokens.begin() + s, tokens.begin() + k, is_number_or_scale)) continue;
    auto a = itn_hi_parse_with_fraction(Tokens(tokens.begin() + s, tokens.begin() + k));
    if (!a) return std::nullopt;
    if (k + 1 >= n || !is_number_or_scale(tokens[k + 1])) continue;
    std::size_t end = k + 1;
    while (end < n && is_number_or_scale(tokens[end])) ++end;
    auto b = itn_hi_parse_with_fraction(Tokens(tokens.begin() + k + 1, tokens.begin() + end));
    if (!b) return std::nullopt;
    std::string piece = itn_hi_devanagari_number(*a) + "x" + itn_hi_devanagari_number(*b);
    if (end < n) {
      if (auto unit = unit_at(tokens, end)) {
        piece += hi::concat({" ", unit->first});
        end += unit->second;
      }
    }
    return std::make_pair(std::move(piece), end);
  }
  return std::nullopt;
}

// The quantity form at `s`: nothing when it does not apply; an empty piece
// when it stops without a quantity.
std::optional<std::pair<std::string, std::size_t>> quantity(const Tokens& tokens, std::size_t s) {
  // A quantity never starts right after the decimal word: the digits after it
  // belong to the number before it ("दो दशमलव पचास लीटर" is no quantity).
  if (s > 0 && tokens[s - 1] == kPoint) return std::nullopt;
  std::size_t limit = std::min(s + 15, tokens.size());
  for (std::size_t u = s + 1; u < limit; ++u) {
    for (const hi::SplitPhrase& unit : split_phrases()) {
      if (!hi::words_at(unit.words, tokens, u)) continue;
      std::size_t after = u + unit.words.size();
      auto first = tokens.begin() + s;
      auto last = tokens.begin() + u;
      auto point = std::find(first, last, kPoint);
      if (point != last) {
        if (point == first || !std::all_of(first, point, itn_hi_is_number_like)) continue;
        std::vector<int> digits;
        bool all_digits = true;
        for (auto it = point + 1; it != last && all_digits; ++it) {
          auto v = itn_hi_number_value(*it);
          all_digits = v && *v < 10;
          if (all_digits) digits.push_back(static_cast<int>(*v));
        }
        if (!all_digits) continue;
        auto whole = itn_hi_parse_with_fraction(Tokens(first, point));
        if (!whole) return std::make_pair(std::string(), s);
        std::string piece = itn_hi_devanagari_number(*whole) + ".";
        itn_hi_append_devanagari_digits(digits, piece);
        return std::make_pair(piece + " " + std::string(unit.symbol), after);
      }
      if (!std::all_of(first, last, itn_hi_is_number_like)) continue;
      auto written = convert(Tokens(first, last));
      if (!written) return std::make_pair(std::string(), s);
      return std::make_pair(*written + " " + std::string(unit.symbol), after);
    }
  }
  return std::nullopt;
}

}  // namespace

std::string itn_hi_measure_tag(std::string_view text) {
  Tokens tokens = hi::split_tokens(text);
  if (tokens.empty()) return std::string(text);
  hi::Pieces out;
  for (std::size_t s = 0; s < tokens.size();) {
    // Both forms open with a number-like word.
    if (!itn_hi_is_number_like(tokens[s])) {
      out.emplace_back(tokens[s]);
      ++s;
      continue;
    }
    auto form = dimension(tokens, s);
    if (!form) form = quantity(tokens, s);
    if (form && !form->first.empty()) {
      out.push_back(std::move(form->first));
      s = form->second;
      continue;
    }
    out.emplace_back(tokens[s]);
    ++s;
  }
  return hi::join(out);
}

}  // namespace txnorm

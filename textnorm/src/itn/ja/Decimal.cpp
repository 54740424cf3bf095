#include "textnorm/src/itn/ja/Decimal.h"

#include <cassert>
#include <utility>
#include <cstdint>

#include "textnorm/src/itn/ja/Cardinal.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

constexpr char32_t kPoint = U'点';
constexpr std::u32string_view kMinus = U"マイナス";

struct CharMatch {
  std::string written;
  std::size_t chars = 0;
};

// A decimal starting at `start`, whose numeral run ends at `point`: the run
// must end exactly at a "点" (so no other character stands before the first
// "点").
std::optional<CharMatch> decimal_at_chars(std::u32string_view c, std::size_t start, std::size_t point) {
  if (point == start || point >= c.size() || c[point] != kPoint) return std::nullopt;
  auto integer = itn_ja_cardinal_value(c.substr(start, point - start));
  if (!integer) return std::nullopt;
  std::size_t end = point + 1;
  while (end < c.size() && itn_ja_is_kanji_digit(c[end])) ++end;
  if (end == point + 1) return std::nullopt;
  CharMatch m;
  m.written = std::to_string(*integer);
  m.written.push_back('.');
  m.written += itn_ja_kanji_digits(c.substr(point + 1, end - point - 1));
  m.chars = end - start;
  return m;
}

}  // namespace

bool itn_ja_is_kanji_digit(char32_t c) { return itn_ja_digit_value(c).has_value(); }

std::string itn_ja_kanji_digits(std::u32string_view chars) { return ascii_digits(chars, itn_ja_digit_value); }

std::optional<ItnJaDecimalMatch> itn_ja_decimal_at(std::string_view text) {
  std::u32string chars = to_code_points(text);
  auto m = decimal_at_chars(chars, 0, itn_ja_numeral_run_end(chars, 0));
  if (!m) return std::nullopt;
  return ItnJaDecimalMatch{std::move(m->written), from_code_points(std::u32string_view(chars).substr(0, m->chars)).size()};
}

std::string itn_ja_decimal_tag(std::string_view text) {
  std::u32string chars = to_code_points(text);
  std::u32string_view c(chars);
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  std::size_t run_end = 0;  // end of the numeral run around i, once i is inside one
  for (std::size_t i = 0; i < c.size();) {
    std::optional<CharMatch> m;
    std::size_t match_start = i;
    if (itn_ja_is_numeral(c[i])) {
      // Every start inside one numeral run shares the run's end: only a run
      // that ends at a marker can hold a decimal.
      if (i >= run_end) run_end = itn_ja_numeral_run_end(c, i);
      m = decimal_at_chars(c, i, run_end);
    } else if (c.substr(i, kMinus.size()) == kMinus) {
      m = decimal_at_chars(c, i + kMinus.size(), itn_ja_numeral_run_end(c, i + kMinus.size()));
      if (m) {
        std::string signed_form(1, '-');
        signed_form += m->written;
        m->written = std::move(signed_form);
        m->chars += kMinus.size();
      }
    }
    if (!m) {
      ++i;
      continue;
    }
    out += from_code_points(c.substr(copied, match_start - copied));
    out += m->written;
    i = match_start + m->chars;
    copied = i;
  }
  out += from_code_points(c.substr(copied));
  return out;
}

}  // namespace txnorm

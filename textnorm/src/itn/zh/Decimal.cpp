#include "textnorm/src/itn/zh/Decimal.h"

#include <cassert>
#include <utility>

#include "textnorm/src/itn/zh/Cardinal.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

bool is_point(char32_t c) { return c == U'点' || c == U'點'; }
bool is_minus(char32_t c) { return c == U'负' || c == U'負'; }

struct CharMatch {
  std::string written;
  std::size_t chars = 0;
};

// A decimal starting at `start`, whose numeral run ends at `point`: the run
// must end exactly at the first marker, so that nothing but numerals stands
// before it.
std::optional<CharMatch> decimal_at_chars(std::u32string_view c, std::size_t start, std::size_t point) {
  if (point == start || point >= c.size() || !is_point(c[point])) return std::nullopt;
  auto integer = itn_zh_cardinal_value(c.substr(start, point - start));
  if (!integer) return std::nullopt;
  std::size_t end = point + 1;
  while (end < c.size() && itn_zh_digit_value(c[end])) ++end;
  if (end == point + 1) return std::nullopt;
  CharMatch m;
  m.written = itn_group_thousands(*integer);
  m.written.push_back('.');
  m.written += itn_zh_decimal_digits(c.substr(point + 1, end - point - 1));
  m.chars = end - start;
  return m;
}

}  // namespace

std::string itn_zh_decimal_digits(std::u32string_view chars) { return ascii_digits(chars, itn_zh_digit_value); }

std::optional<ItnZhDecimalMatch> itn_zh_decimal_at(std::string_view text) {
  std::u32string chars = to_code_points(text);
  auto m = decimal_at_chars(chars, 0, itn_zh_numeral_run_end(chars, 0));
  if (!m) return std::nullopt;
  return ItnZhDecimalMatch{std::move(m->written),
                           from_code_points(std::u32string_view(chars).substr(0, m->chars)).size()};
}

std::string itn_zh_decimal_tag(std::string_view text) {
  std::u32string chars = to_code_points(text);
  std::u32string_view c(chars);
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  std::size_t run_end = 0;  // end of the numeral run around i, once i is inside one
  for (std::size_t i = 0; i < c.size();) {
    std::optional<CharMatch> m;
    if (itn_zh_is_numeral(c[i])) {
      // Every start inside one numeral run shares the run's end: only a run
      // that ends at a marker can hold a decimal.
      if (i >= run_end) run_end = itn_zh_numeral_run_end(c, i);
      m = decimal_at_chars(c, i, run_end);
    } else if (is_minus(c[i])) {
      m = decimal_at_chars(c, i + 1, itn_zh_numeral_run_end(c, i + 1));
      if (m) {
        std::string signed_form(1, '-');
        signed_form += m->written;
        m->written = std::move(signed_form);
        m->chars += 1;
      }
    }
    if (!m) {
      ++i;
      continue;
    }
    out += from_code_points(c.substr(copied, i - copied));
    out += m->written;
    i += m->chars;
    copied = i;
  }
  out += from_code_points(c.substr(copied));
  return out;
}

}  // namespace txnorm

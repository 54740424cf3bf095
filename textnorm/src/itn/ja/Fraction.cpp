#include "textnorm/src/itn/ja/Fraction.h"

#include <array>
#include <cstdint>
#include <optional>

#include "textnorm/src/itn/ja/Cardinal.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

constexpr std::u32string_view kMarker = U"分の";
constexpr std::array<char32_t, 2> kConnectors = {U'と', U'荷'};
constexpr std::u32string_view kMinus = U"マイナス";

}  // namespace

std::string itn_ja_fraction_tag(std::string_view text) {
  std::u32string chars = to_code_points(text);
  std::u32string_view c(chars);
  std::string out;
  out.reserve(text.size());
  std::size_t rest = 0;
  for (std::size_t at = c.find(kMarker, rest); at != std::u32string_view::npos; at = c.find(kMarker, rest)) {
    std::size_t after = at + kMarker.size();
    std::size_t den_start = itn_ja_numeral_run_start(c, at);
    if (den_start < rest) den_start = rest;
    std::size_t num_end = itn_ja_numeral_run_end(c, after);
    std::optional<std::int64_t> den, num;
    if (den_start < at) den = itn_ja_cardinal_value(c.substr(den_start, at - den_start));
    if (den && num_end > after) num = itn_ja_cardinal_value(c.substr(after, num_end - after));
    if (!den || !num) {
      out += from_code_points(c.substr(rest, after - rest));
      rest = after;
      continue;
    }
    std::u32string_view head = c.substr(rest, den_start - rest);
    std::optional<std::int64_t> whole;
    for (char32_t connector : kConnectors) {
      if (head.empty() || head.back() != connector) continue;
      std::size_t run_start = itn_ja_numeral_run_start(head, head.size() - 1);
      if (run_start == head.size() - 1) continue;
      whole = itn_ja_cardinal_value(head.substr(run_start, head.size() - 1 - run_start));
      if (whole) {
        head = head.substr(0, run_start);
        break;
      }
    }
    bool negative = head.ends_with(kMinus);
    if (negative) head.remove_suffix(kMinus.size());
    out += from_code_points(head);
    if (negative) out.push_back('-');
    if (whole) {
      out += std::to_string(*whole);
      out.push_back(' ');
    }
    out += std::to_string(*num);
    out.push_back('/');
    out += std::to_string(*den);
    rest = num_end;
  }
  out += from_code_points(c.substr(rest));
  return out;
}

}  // namespace txnorm

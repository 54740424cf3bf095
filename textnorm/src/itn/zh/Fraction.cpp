#include "textnorm/src/itn/zh/Fraction.h"

#include <cstdint>
#include <optional>

#include "textnorm/src/itn/zh/Cardinal.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

constexpr std::u32string_view kMarker = U"分之";
constexpr char32_t kConnector = U'又';

}  // namespace

std::string itn_zh_fraction_tag(std::string_view text) {
  std::u32string chars = to_code_points(text);
  std::u32string_view c(chars);
  std::string out;
  out.reserve(text.size());
  std::size_t rest = 0;
  for (std::size_t at = c.find(kMarker, rest); at != std::u32string_view::npos; at = c.find(kMarker, rest)) {
    std::size_t after = at + kMarker.size();
    std::size_t den_start = itn_zh_numeral_run_start(c, at);
    if (den_start < rest) den_start = rest;
    std::size_t num_end = itn_zh_numeral_run_end(c, after);
    std::optional<std::int64_t> den, num;
    if (den_start < at) den = itn_zh_cardinal_value(c.substr(den_start, at - den_start));
    if (den && num_end > after) num = itn_zh_cardinal_value(c.substr(after, num_end - after));
    if (!den || !num) {
      out += from_code_points(c.substr(rest, after - rest));
      rest = after;
      continue;
    }
    std::u32string_view head = c.substr(rest, den_start - rest);
    std::optional<std::int64_t> whole;
    if (!head.empty() && head.back() == kConnector) {
      std::size_t run_start = itn_zh_numeral_run_start(head, head.size() - 1);
      if (run_start < head.size() - 1) {
        whole = itn_zh_cardinal_value(head.substr(run_start, head.size() - 1 - run_start));
        if (whole) head = head.substr(0, run_start);
      }
    }
    out += from_code_points(head);
    if (whole) {
      out += std::to_string(*whole);
      append_utf8(out, kConnector);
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

#include "textnorm/src/itn/zh/Date.h"

#include <algorithm>
#include <cstdint>

#include "textnorm/src/itn/zh/Cardinal.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

void append_digits(std::u32string& out, std::int64_t value) {
  for (char d : std::to_string(value)) out.push_back(static_cast<char32_t>(d));
}

std::u32string number_before_marker(std::u32string_view c, std::u32string_view marker) {
  std::u32string out;
  out.reserve(c.size());
  std::size_t rest = 0;
  for (std::size_t at = c.find(marker, rest); at != std::u32string_view::npos; at = c.find(marker, rest)) {
    std::size_t start = itn_zh_numeral_run_start(c, at);
    if (start < rest) start = rest;
    out.append(c.substr(rest, start - rest));
    if (start < at) {
      std::u32string_view run = c.substr(start, at - start);
      if (auto v = itn_zh_cardinal_value(run)) {
        append_digits(out, *v);
      } else {
        out.append(run);
      }
    }
    out.append(marker);
    rest = at + marker.size();
  }
  out.append(c.substr(rest));
  return out;
}

// Years: the run of digit characters before 年, each written as its digit
// (二〇二四年 -> 2024年). When that run directly follows a place or scale
// character, it is the end of a number said with units (二十四年): the whole
// numeral run is valued instead, or left for the later passes when it does
// not parse, so that its head and its last digits are never written apart.
std::u32string years(std::u32string_view c) {
  std::u32string out;
  out.reserve(c.size());
  std::size_t rest = 0;
  for (std::size_t at = c.find(U'年', rest); at != std::u32string_view::npos; at = c.find(U'年', rest)) {
    std::size_t start = at;
    while (start > rest && itn_zh_digit_value(c[start - 1])) --start;
    if (start < at && start > rest && itn_zh_is_numeral(c[start - 1])) {
      std::size_t number_start = std::max(itn_zh_numeral_run_start(c, at), rest);
      out.append(c.substr(rest, number_start - rest));
      std::u32string_view number = c.substr(number_start, at - number_start);
      if (auto v = itn_zh_cardinal_value(number)) {
        append_digits(out, *v);
      } else {
        out.append(number);
      }
    } else {
      out.append(c.substr(rest, start - rest));
      for (std::size_t i = start; i < at; ++i) out.push_back(static_cast<char32_t>(U'0' + *itn_zh_digit_value(c[i])));
    }
    out.push_back(U'年');
    rest = at + 1;
  }
  out.append(c.substr(rest));
  return out;
}

}  // namespace

std::string itn_zh_number_before_marker(std::string_view text, std::string_view marker) {
  if (marker.empty()) return std::string(text);
  return from_code_points(number_before_marker(to_code_points(text), to_code_points(marker)));
}

std::string itn_zh_date_tag(std::string_view text) {
  std::string era = replace_all(replace_all(text, "纪元前", "公元前"), "纪元", "公元");
  std::u32string c = years(to_code_points(era));
  c = number_before_marker(c, U"月");
  c = number_before_marker(c, U"日");
  return from_code_points(c);
}

}  // namespace txnorm

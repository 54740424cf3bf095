#include "textnorm/src/itn/ja/Time.h"

#include "textnorm/src/itn/ja/Cardinal.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

constexpr char32_t kHour = U'時';
constexpr char32_t kMinute = U'分';
constexpr char32_t kOf = U'の';

// Appends `segment` with the numeral run at its end in digits when it parses.
void convert_segment(std::string& out, std::u32string_view segment, bool zero_is_literal) {
  std::size_t start = itn_ja_numeral_run_start(segment, segment.size());
  out += from_code_points(segment.substr(0, start));
  std::u32string_view run = segment.substr(start);
  if (run.empty()) return;
  if (zero_is_literal && run == U"零") {
    out.push_back('0');
  } else if (auto v = itn_ja_cardinal_value(run)) {
    out += std::to_string(*v);
  } else {
    out += from_code_points(run);
  }
}

std::string hours(std::string_view text) {
  std::u32string chars = to_code_points(text);
  std::u32string_view c(chars);
  std::string out;
  out.reserve(text.size());
  std::size_t rest = 0;
  for (std::size_t at = c.find(kHour, rest); at != std::u32string_view::npos; at = c.find(kHour, rest)) {
    convert_segment(out, c.substr(rest, at - rest), true);
    append_utf8(out, kHour);
    rest = at + 1;
  }
  out += from_code_points(c.substr(rest));
  return out;
}

std::string minutes(std::string_view text) {
  std::u32string chars = to_code_points(text);
  std::u32string_view c(chars);
  std::string out;
  out.reserve(text.size());
  std::size_t rest = 0;
  for (std::size_t at = c.find(kMinute, rest); at != std::u32string_view::npos; at = c.find(kMinute, rest)) {
    if (at + 1 < c.size() && c[at + 1] == kOf) {
      out += from_code_points(c.substr(rest, at + 1 - rest));
    } else {
      convert_segment(out, c.substr(rest, at - rest), false);
      append_utf8(out, kMinute);
    }
    rest = at + 1;
  }
  out += from_code_points(c.substr(rest));
  return out;
}

}  // namespace

std::string itn_ja_time_tag(std::string_view text) { return minutes(hours(text)); }

}  // namespace txnorm

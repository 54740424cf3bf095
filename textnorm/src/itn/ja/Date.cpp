#include "textnorm/src/itn/ja/Date.h"

#include <array>
#include <functional>
#include <utility>

#include "textnorm/src/itn/ja/Cardinal.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kWeekdays = {{
    {"月曜日", "(月)"},
    {"火曜日", "(火)"},
    {"水曜日", "(水)"},
    {"木曜日", "(木)"},
    {"金曜日", "(金)"},
    {"土曜日", "(土)"},
    {"日曜日", "(日)"},
}};

constexpr std::u32string_view kRangeWord = U"から";
constexpr std::u32string_view kRangeSign = U"〜";

// Appends the numeral run at the end of `before`: its value in digits when it
// parses, otherwise the run as it stands.
void append_with_number_at_end(std::u32string& out, std::u32string_view before) {
  std::size_t start = itn_ja_numeral_run_start(before, before.size());
  out.append(before.substr(0, start));
  std::u32string_view run = before.substr(start);
  if (run.empty()) return;
  if (auto v = itn_ja_cardinal_value(run)) {
    for (char c : std::to_string(*v)) out.push_back(static_cast<char32_t>(c));
  } else {
    out.append(run);
  }
}

// Number before every occurrence of `marker`, except where `keep` says the
// occurrence at that index is to be copied with the text before it untouched.
std::u32string number_before_marker(std::u32string_view c, std::u32string_view marker,
                                    const std::function<bool(std::u32string_view, std::size_t)>& keep) {
  std::u32string out;
  out.reserve(c.size());
  std::size_t rest = 0;
  for (std::size_t at = c.find(marker, rest); at != std::u32string_view::npos; at = c.find(marker, rest)) {
    if (keep && keep(c, at)) {
      out.append(c.substr(rest, at - rest));
    } else {
      append_with_number_at_end(out, c.substr(rest, at - rest));
    }
    out.append(marker);
    rest = at + marker.size();
  }
  out.append(c.substr(rest));
  return out;
}

std::u32string ranges(std::u32string_view c) {
  std::u32string out;
  out.reserve(c.size());
  std::size_t rest = 0;
  for (std::size_t at = c.find(kRangeWord, rest); at != std::u32string_view::npos; at = c.find(kRangeWord, rest)) {
    std::size_t a_start = itn_ja_numeral_run_start(c.substr(0, at), at);
    if (a_start < rest) a_start = rest;
    std::size_t b_start = at + kRangeWord.size();
    std::size_t b_end = itn_ja_numeral_run_end(c, b_start);
    std::u32string_view tail = c.substr(b_end);
    bool unit_follows = tail.starts_with(U"日") || tail.starts_with(U"月") || tail.starts_with(U"年代");
    if (a_start < at && b_end > b_start && unit_follows) {
      auto a = itn_ja_cardinal_value(c.substr(a_start, at - a_start));
      auto b = itn_ja_cardinal_value(c.substr(b_start, b_end - b_start));
      if (a && b) {
        out.append(c.substr(rest, a_start - rest));
        for (char ch : std::to_string(*a)) out.push_back(static_cast<char32_t>(ch));
        out.append(kRangeSign);
        for (char ch : std::to_string(*b)) out.push_back(static_cast<char32_t>(ch));
        rest = b_end;
        continue;
      }
    }
    out.append(c.substr(rest, b_start - rest));
    rest = b_start;
  }
  out.append(c.substr(rest));
  return out;
}

}  // namespace

std::string itn_ja_number_before_marker(std::string_view text, std::string_view marker) {
  if (marker.empty()) return std::string(text);
  return from_code_points(number_before_marker(to_code_points(text), to_code_points(marker), {}));
}

std::string itn_ja_date_tag(std::string_view text) {
  std::string weekdays(text);
  for (const auto& [long_form, short_form] : kWeekdays) weekdays = replace_all(weekdays, long_form, short_form);
  std::u32string c = ranges(to_code_points(weekdays));
  c = number_before_marker(c, U"世紀", {});
  c = number_before_marker(c, U"年代", {});
  c = number_before_marker(c, U"年", [](std::u32string_view s, std::size_t at) {
    return at + 1 < s.size() && s[at + 1] == U'代';
  });
  c = number_before_marker(c, U"月", {});
  c = number_before_marker(c, U"日", [](std::u32string_view s, std::size_t at) {
    return at > 0 && (s[at - 1] == U'(' || s[at - 1] == U'（');
  });
  return from_code_points(c);
}

}  // namespace txnorm

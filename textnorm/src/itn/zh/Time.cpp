#include "textnorm/src/itn/zh/Time.h"

#include <cstdint>
#include <optional>

#include "textnorm/src/itn/zh/Cardinal.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

bool is_hour_marker(char32_t c) { return c == U'点' || c == U'點'; }

struct Match {
  std::size_t start = 0;  // chars
  std::size_t end = 0;    // chars, exclusive
  std::string written;
};

std::string two_digits(std::int64_t v) {
  std::string s = std::to_string(v);
  if (s.size() < 2) s.insert(0, 2 - s.size(), '0');
  return s;
}

std::string clock(std::int64_t h, std::int64_t m, std::optional<std::int64_t> s = std::nullopt) {
  std::string out = two_digits(h);
  out.push_back(':');
  out += two_digits(m);
  if (s) {
    out.push_back(':');
    out += two_digits(*s);
  }
  return out;
}

// A numeral run from `from` that parses and is directly followed by `unit`:
// its value and the index behind the unit.
std::optional<std::pair<std::int64_t, std::size_t>> run_before_unit(std::u32string_view c, std::size_t from,
                                                                    char32_t unit) {
  std::size_t end = itn_zh_numeral_run_end(c, from);
  if (end == from || end >= c.size() || c[end] != unit) return std::nullopt;
  auto v = itn_zh_cardinal_value(c.substr(from, end - from));
  if (!v) return std::nullopt;
  return std::pair{*v, end + 1};
}

// What follows a clock marker at `p` with the hour run [start, p) valued `h`.
std::optional<Match> clock_time(std::u32string_view c, std::size_t start, std::size_t p, std::int64_t h) {
  std::string hour = std::to_string(h);
  std::size_t next = p + 1;
  if (next == c.size()) return Match{start, next, hour + "点"};
  if (c[next] == U'半') return Match{start, next + 1, hour + "点半"};
  if (auto minutes = run_before_unit(c, next, U'分')) {
    auto [m, behind] = *minutes;
    if (auto seconds = run_before_unit(c, behind, U'秒')) {
      return Match{start, seconds->second, clock(h, m, seconds->first)};
    }
    return Match{start, behind, clock(h, m)};
  }
  if (auto quarters = run_before_unit(c, next, U'刻')) {
    return Match{start, quarters->second, hour + "点" + std::to_string(quarters->first) + "刻"};
  }
  if (c[next] == U'零') {
    if (auto minutes = run_before_unit(c, next + 1, U'分')) {
      return Match{start, minutes->second, clock(h, minutes->first)};
    }
  }
  if (!itn_zh_digit_value(c[next])) return Match{start, next, hour + "点"};
  return std::nullopt;
}

// A time whose marker stands at `p`, with its number in the rest from `rest` on.
std::optional<Match> match_at(std::u32string_view c, std::size_t rest, std::size_t p) {
  if (c[p] != U'分' && c[p] != U'秒' && !is_hour_marker(c[p])) return std::nullopt;
  std::size_t run_start = itn_zh_numeral_run_start(c, p);
  if (run_start < rest) run_start = rest;
  if (run_start == p) return std::nullopt;
  auto duration = [&](char32_t unit, std::u32string_view written_unit) -> std::optional<Match> {
    if (c[p] != unit || p + 1 >= c.size() || c[p + 1] != U'钟') return std::nullopt;
    auto n = itn_zh_cardinal_value(c.substr(run_start, p - run_start));
    if (!n) return std::nullopt;
    return Match{run_start, p + 2, std::to_string(*n) + from_code_points(written_unit)};
  };
  if (auto m = duration(U'分', U"分钟")) return m;
  if (auto m = duration(U'秒', U"秒钟")) return m;
  if (is_hour_marker(c[p])) {
    auto h = itn_zh_cardinal_value(c.substr(run_start, p - run_start));
    if (h) return clock_time(c, run_start, p, *h);
  }
  return std::nullopt;
}

}  // namespace

std::string itn_zh_time_tag(std::string_view text) {
  std::u32string chars = to_code_points(text);
  std::u32string_view c(chars);
  std::string out;
  out.reserve(text.size());
  std::size_t rest = 0;
  for (std::size_t p = rest + 1; p < c.size();) {
    auto m = match_at(c, rest, p);
    if (!m) {
      ++p;
      continue;
    }
    out += from_code_points(c.substr(rest, m->start - rest));
    out += m->written;
    rest = m->end;
    p = rest + 1;
  }
  if (rest < c.size()) out += from_code_points(c.substr(rest));
  return out;
}

}  // namespace txnorm

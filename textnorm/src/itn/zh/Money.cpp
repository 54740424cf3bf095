#include "textnorm/src/itn/zh/Money.h"

#include <cstdint>
#include <optional>

#include "textnorm/src/itn/zh/Cardinal.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

bool is_point(char32_t c) { return c == U'点' || c == U'點'; }
bool is_ten_thousand(char32_t c) { return c == U'万' || c == U'萬'; }
bool is_hundred_million(char32_t c) { return c == U'亿' || c == U'億'; }
bool is_amount_char(char32_t c) { return itn_zh_is_numeral(c) || is_point(c); }

std::string digits_of(std::int64_t v) { return std::to_string(v); }

// The written amount of a run without a decimal point.
std::optional<std::string> whole_amount(std::u32string_view run) {
  bool has_hundred_million = false;
  std::size_t s = std::u32string_view::npos;
  for (std::size_t i = 0; i < run.size(); ++i) {
    if (is_hundred_million(run[i])) has_hundred_million = true;
    if (s == std::u32string_view::npos && is_ten_thousand(run[i])) s = i;
  }
  if (s != std::u32string_view::npos && !has_hundred_million) {
    std::optional<std::int64_t> n = 1;
    if (s > 0) n = itn_zh_cardinal_value(run.substr(0, s));
    if (!n) return std::nullopt;
    std::size_t left = run.size() - s - 1;
    if (left == 0 || (left == 1 && run[s + 1] == U'零')) {
      std::string out = digits_of(*n);
      append_utf8(out, run[s]);
      return out;
    }
  }
  auto v = itn_zh_cardinal_value(run);
  if (!v) return std::nullopt;
  return digits_of(*v);
}

// The written amount of a run with a decimal point at `point`.
std::optional<std::string> decimal_amount(std::u32string_view run, std::size_t point) {
  auto integer = itn_zh_cardinal_value(run.substr(0, point));
  if (!integer) return std::nullopt;
  std::u32string_view fraction = run.substr(point + 1);
  std::optional<char32_t> scale;
  if (!fraction.empty() && is_ten_thousand(fraction.back())) {
    scale = fraction.back();
    fraction.remove_suffix(1);
  }
  std::string digits;
  for (char32_t c : fraction) {
    if (auto d = itn_zh_digit_value(c)) digits.push_back(static_cast<char>('0' + *d));
  }
  if (digits.empty()) return std::nullopt;
  std::string out = digits_of(*integer);
  out.push_back('.');
  out += digits;
  if (scale) append_utf8(out, *scale);
  return out;
}

std::optional<std::string> amount(std::u32string_view run) {
  std::size_t point = run.find(U'点');
  if (point == std::u32string_view::npos) point = run.find(U'點');
  if (point == std::u32string_view::npos) return whole_amount(run);
  return decimal_amount(run, point);
}

std::u32string rewrite_currency(std::u32string_view c, std::u32string_view word, std::string_view sign) {
  const bool bare_yuan = word == U"元";
  std::u32string out;
  out.reserve(c.size());
  std::size_t rest = 0;
  for (std::size_t at = c.find(word, rest); at != std::u32string_view::npos; at = c.find(word, rest)) {
    std::u32string_view prefix = c.substr(rest, at - rest);
    std::size_t run_start = prefix.size();
    while (run_start > 0 && is_amount_char(prefix[run_start - 1])) --run_start;
    bool era = bare_yuan && (prefix.ends_with(U'公') || prefix.ends_with(U'纪'));
    if (era || run_start == prefix.size()) {
      out.append(prefix);
      out.append(word);
    } else {
      out.append(prefix.substr(0, run_start));
      std::u32string_view run = prefix.substr(run_start);
      out += to_code_points(sign);
      if (auto written = amount(run)) {
        out += to_code_points(*written);
      } else {
        out.append(run);
      }
    }
    rest = at + word.size();
  }
  out.append(c.substr(rest));
  return out;
}

}  // namespace

std::string itn_zh_money_tag(std::string_view text) {
  std::u32string current = to_code_points(text);
  for (const auto& [word, sign] : ZH_ITN_CURRENCIES) {
    current = rewrite_currency(current, to_code_points(word), sign);
  }
  return from_code_points(current);
}

}  // namespace txnorm

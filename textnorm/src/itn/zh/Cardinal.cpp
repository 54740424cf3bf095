#include "textnorm/src/itn/zh/Cardinal.h"

#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

constexpr std::int64_t kPow4 = 10'000;
constexpr std::int64_t kPow8 = 100'000'000;
// The longest text the grammar reads. A small number has at most ten
// characters (零 d千 零 d百 零 d十 d); a whole number at most a small 万 零
// small before 亿, then 零, a small 万 零 and a small: 22 + 2 + 12 + 10. Longer
// runs fail without a scan, which keeps the passes linear on long runs.
constexpr std::size_t kMaxNumberChars = 46;

bool is_zero(char32_t c) { return c == U'零'; }
bool is_thousand(char32_t c) { return c == U'千' || c == U'仟'; }
bool is_hundred(char32_t c) { return c == U'百' || c == U'佰'; }
bool is_ten(char32_t c) { return c == U'十' || c == U'拾'; }
bool is_ten_thousand(char32_t c) { return c == U'万' || c == U'萬'; }
bool is_hundred_million(char32_t c) { return c == U'亿' || c == U'億'; }
bool is_scale(char32_t c) { return is_ten_thousand(c) || is_hundred_million(c); }

template <typename Pred>
std::size_t find_if_from(std::u32string_view c, std::size_t from, Pred pred) {
  for (std::size_t i = from; i < c.size(); ++i) {
    if (pred(c[i])) return i;
  }
  return std::u32string_view::npos;
}

// One place of a small number: the place character found at pos (counts
// once) or one digit after pos (digit times weight), or not at all.
bool place_step(std::u32string_view c, std::size_t& pos, bool (*is_place)(char32_t), std::int64_t weight,
                bool skip_zero, std::int64_t& sum) {
  std::size_t at = find_if_from(c, pos, is_place);
  if (at == std::u32string_view::npos) return true;
  if (at == pos) {
    sum += weight;
  } else if (at == pos + 1) {
    auto d = itn_zh_digit_value(c[pos]);
    if (!d) return false;
    sum += weight * *d;
  } else {
    return false;
  }
  pos = at + 1;
  if (skip_zero && pos < c.size() && is_zero(c[pos])) ++pos;
  return true;
}

// Every character a numeral, at least one of them not a scale.
bool is_numeral_text(std::u32string_view c) {
  if (c.empty()) return false;
  bool non_scale = false;
  for (char32_t ch : c) {
    if (!itn_zh_is_numeral(ch)) return false;
    if (!is_scale(ch)) non_scale = true;
  }
  return non_scale;
}

// Where the count before a final scale character ends: true when the scale at
// `at` is the last character, or only one 零 follows it.
bool scale_ends_run(std::u32string_view c, std::size_t at) {
  std::size_t left = c.size() - at - 1;
  return left == 0 || (left == 1 && is_zero(c[at + 1]));
}

// The count before a scale at `at`: 1 for nothing, else a small number.
std::optional<std::int64_t> count_before(std::u32string_view c, std::size_t at) {
  if (at == 0) return 1;
  return itn_zh_small_value(c.substr(0, at));
}

std::size_t skip_one_zero(std::u32string_view c, std::size_t pos) {
  return pos < c.size() && is_zero(c[pos]) ? pos + 1 : pos;
}

std::string with_scale(const std::string& count, char32_t scale) {
  std::string out = count;
  append_utf8(out, scale);
  return out;
}

}  // namespace

bool itn_zh_is_numeral(char32_t c) {
  return itn_zh_digit_value(c).has_value() || is_thousand(c) || is_hundred(c) || is_ten(c) || is_scale(c);
}

std::optional<int> itn_zh_digit_value(char32_t c) {
  switch (c) {
    case U'〇': case U'零': return 0;
    case U'一': case U'壹': return 1;
    case U'二': case U'两': case U'兩': case U'贰': case U'貳': return 2;
    case U'三': case U'叁': case U'參': return 3;
    case U'四': case U'肆': return 4;
    case U'五': case U'伍': return 5;
    case U'六': case U'陆': case U'陸': return 6;
    case U'七': case U'柒': return 7;
    case U'八': case U'捌': return 8;
    case U'九': case U'玖': return 9;
    default: return std::nullopt;
  }
}

std::size_t itn_zh_numeral_run_start(std::u32string_view chars, std::size_t end) {
  return run_start(chars, end, itn_zh_is_numeral);
}

std::size_t itn_zh_numeral_run_end(std::u32string_view chars, std::size_t start) {
  return run_end(chars, start, itn_zh_is_numeral);
}

std::optional<std::int64_t> itn_zh_small_value(std::u32string_view c) {
  if (c.empty()) return std::nullopt;
  if (c.size() == 1 && is_zero(c[0])) return 0;
  std::size_t pos = c.size() >= 2 && is_zero(c[0]) ? 1 : 0;
  std::int64_t sum = 0;
  if (!place_step(c, pos, is_thousand, 1000, true, sum)) return std::nullopt;
  if (!place_step(c, pos, is_hundred, 100, true, sum)) return std::nullopt;
  if (!place_step(c, pos, is_ten, 10, false, sum)) return std::nullopt;
  if (pos < c.size()) {
    if (c.size() - pos != 1) return std::nullopt;
    auto d = itn_zh_digit_value(c[pos]);
    if (!d) return std::nullopt;
    sum += *d;
  }
  return sum;
}

std::optional<std::int64_t> itn_zh_cardinal_value(std::u32string_view c) {
  if (c.size() > kMaxNumberChars || !is_numeral_text(c)) return std::nullopt;
  std::int64_t total = 0;
  std::size_t pos = 0;
  std::size_t k = find_if_from(c, 0, is_hundred_million);
  if (k != std::u32string_view::npos) {
    if (k == 0) {
      total = kPow8;
    } else {
      std::u32string_view high_part = c.substr(0, k);
      std::int64_t high = 0;
      std::size_t l = find_if_from(high_part, 0, is_ten_thousand);
      if (l != std::u32string_view::npos) {
        auto count = count_before(high_part, l);
        if (!count) return std::nullopt;
        high = *count * kPow4;
        std::size_t after = skip_one_zero(high_part, l + 1);
        if (after < high_part.size()) {
          auto low = itn_zh_small_value(high_part.substr(after));
          if (!low) return std::nullopt;
          high += *low;
        }
      } else {
        auto small = itn_zh_small_value(high_part);
        if (!small) return std::nullopt;
        high = *small;
      }
      total = high * kPow8;
    }
    pos = skip_one_zero(c, k + 1);
  }
  std::size_t p = find_if_from(c, pos, is_ten_thousand);
  if (p != std::u32string_view::npos) {
    if (p == pos) {
      total += kPow4;
    } else {
      auto mid = itn_zh_small_value(c.substr(pos, p - pos));
      if (!mid) return std::nullopt;
      total += *mid * kPow4;
    }
    pos = skip_one_zero(c, p + 1);
  }
  if (pos < c.size()) {
    auto low = itn_zh_small_value(c.substr(pos));
    if (!low) return std::nullopt;
    total += *low;
  }
  return total;
}

std::optional<std::int64_t> itn_zh_cardinal_value(std::string_view text) {
  return itn_zh_cardinal_value(std::u32string_view(to_code_points(text)));
}

std::optional<std::string> itn_zh_cardinal_digits(std::string_view text) {
  auto v = itn_zh_cardinal_value(text);
  if (!v) return std::nullopt;
  return std::to_string(*v);
}

std::string itn_group_thousands(std::int64_t value) {
  if (value == 0) return "0";
  std::uint64_t magnitude = value < 0 ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  std::string out = value < 0 ? "-" : "";
  std::size_t first = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
  out.append(digits, 0, first);
  for (std::size_t i = first; i < digits.size(); i += 3) {
    out.push_back(',');
    out.append(digits, i, 3);
  }
  return out;
}

std::optional<std::string> itn_zh_numeral_run(std::u32string_view c) {
  if (!is_numeral_text(c)) return std::nullopt;
  std::size_t k = find_if_from(c, 0, is_hundred_million);
  if (k != std::u32string_view::npos) {
    auto n = count_before(c, k);
    if (!n) return std::nullopt;
    if (scale_ends_run(c, k)) return with_scale(itn_group_thousands(*n), c[k]);
    std::u32string_view rem = c.substr(skip_one_zero(c, k + 1));
    std::size_t l = find_if_from(rem, 0, is_ten_thousand);
    if (l == std::u32string_view::npos) {
      auto low = itn_zh_small_value(rem);
      if (!low) return std::nullopt;
      return itn_group_thousands(*n * kPow8 + *low);
    }
    auto mid = count_before(rem, l);
    if (!mid) return std::nullopt;
    std::int64_t m = *n * kPow8 + *mid * kPow4;
    if (scale_ends_run(rem, l)) return itn_group_thousands(m);
    auto low = itn_zh_small_value(rem.substr(skip_one_zero(rem, l + 1)));
    if (!low) return std::nullopt;
    return itn_group_thousands(m + *low);
  }
  k = find_if_from(c, 0, is_ten_thousand);
  if (k != std::u32string_view::npos) {
    auto n = count_before(c, k);
    if (!n) return std::nullopt;
    if (scale_ends_run(c, k)) return with_scale(itn_group_thousands(*n), c[k]);
    auto low = itn_zh_small_value(c.substr(skip_one_zero(c, k + 1)));
    if (!low) return std::nullopt;
    return itn_group_thousands(*n * kPow4 + *low);
  }
  auto small = itn_zh_small_value(c);
  if (!small) return std::nullopt;
  return itn_group_thousands(*small);
}

std::optional<std::string> itn_zh_numeral_run(std::string_view text) {
  return itn_zh_numeral_run(std::u32string_view(to_code_points(text)));
}

std::optional<std::string> itn_zh_ordinal_number(std::u32string_view c) {
  if (c.empty()) return std::nullopt;
  for (char32_t ch : c) {
    if (!itn_zh_is_numeral(ch)) return std::nullopt;
  }
  std::size_t k = find_if_from(c, 0, is_hundred_million);
  if (k == std::u32string_view::npos) k = find_if_from(c, 0, is_ten_thousand);
  if (k != std::u32string_view::npos) {
    auto n = count_before(c, k);
    if (!n) return std::nullopt;
    if (scale_ends_run(c, k)) return with_scale(std::to_string(*n), c[k]);
    auto v = itn_zh_cardinal_value(c);
    if (!v) return std::nullopt;
    return std::to_string(*v);
  }
  auto small = itn_zh_small_value(c);
  if (!small) return std::nullopt;
  return std::to_string(*small);
}

std::optional<std::string> itn_zh_ordinal_number(std::string_view text) {
  return itn_zh_ordinal_number(std::u32string_view(to_code_points(text)));
}

std::string itn_zh_cardinal_tag(std::string_view text) {
  std::u32string chars = to_code_points(text);
  std::u32string_view c(chars);
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (std::size_t i = 0; i < c.size();) {
    if (!itn_zh_is_numeral(c[i])) {
      ++i;
      continue;
    }
    std::size_t end = itn_zh_numeral_run_end(c, i);
    if (auto written = itn_zh_numeral_run(c.substr(i, end - i))) {
      out += from_code_points(c.substr(copied, i - copied));
      out += *written;
      copied = end;
    }
    i = end;
  }
  out += from_code_points(c.substr(copied));
  return out;
}

}  // namespace txnorm

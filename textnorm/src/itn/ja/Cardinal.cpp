#include "textnorm/src/itn/ja/Cardinal.h"

#include <array>

#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

constexpr char32_t kThousand = U'千';
constexpr char32_t kHundred = U'百';
constexpr char32_t kTen = U'十';
constexpr char32_t kTenThousand = U'万';
constexpr char32_t kHundredMillion = U'億';
constexpr char32_t kTrillion = U'兆';

constexpr std::int64_t kPow4 = 10'000;
constexpr std::int64_t kPow8 = 100'000'000;
constexpr std::int64_t kPow12 = 1'000'000'000'000;
// The longest text the grammar reads: four groups of seven characters
// (九千九百九十九) and the three scales. Longer runs fail without a scan, which
// keeps the passes linear on long runs of numerals.
constexpr std::size_t kMaxNumberChars = 4 * 7 + 3;

// One place step of a group: the place character found at `at` (or not at
// all), with at most one digit directly before it. Returns false when the
// arrangement is outside the grammar.
bool place_step(std::u32string_view c, std::size_t& pos, char32_t place, std::int64_t weight,
                std::int64_t& sum) {
  if (pos >= c.size()) return true;
  std::size_t at = c.find(place, pos);
  if (at == std::u32string_view::npos) return true;
  if (at == pos) {
    sum += weight;
  } else if (at == pos + 1) {
    auto d = itn_ja_digit_value(c[pos]);
    if (!d) return false;
    sum += weight * *d;
  } else {
    return false;
  }
  pos = at + 1;
  return true;
}

// The part before a scale character: empty counts once, otherwise a group.
std::optional<std::int64_t> scale_multiplier(std::u32string_view part) {
  if (part.empty()) return 1;
  return itn_ja_cardinal_group(part);
}

}  // namespace

bool itn_ja_is_numeral(char32_t c) {
  switch (c) {
    case U'〇': case U'零': case U'一': case U'二': case U'三': case U'四': case U'五':
    case U'六': case U'七': case U'八': case U'九': case U'十': case U'百': case U'千':
    case U'万': case U'億': case U'兆':
      return true;
    default:
      return false;
  }
}

std::optional<int> itn_ja_digit_value(char32_t c) {
  switch (c) {
    case U'〇': case U'零': return 0;
    case U'一': return 1;
    case U'二': return 2;
    case U'三': return 3;
    case U'四': return 4;
    case U'五': return 5;
    case U'六': return 6;
    case U'七': return 7;
    case U'八': return 8;
    case U'九': return 9;
    default: return std::nullopt;
  }
}

std::size_t itn_ja_numeral_run_start(std::u32string_view chars, std::size_t end) {
  return run_start(chars, end, itn_ja_is_numeral);
}

std::size_t itn_ja_numeral_run_end(std::u32string_view chars, std::size_t start) {
  return run_end(chars, start, itn_ja_is_numeral);
}

std::optional<std::int64_t> itn_ja_cardinal_group(std::u32string_view c) {
  if (c.empty()) return std::nullopt;
  std::int64_t sum = 0;
  std::size_t pos = 0;
  // Thousands: the first 千 may stand only at position 0 or 1.
  std::size_t at = c.find(kThousand);
  if (at != std::u32string_view::npos) {
    if (at == 0) {
      sum = 1000;
    } else if (at == 1) {
      auto d = itn_ja_digit_value(c[0]);
      if (!d) return std::nullopt;
      sum = 1000 * static_cast<std::int64_t>(*d);
    } else {
      return std::nullopt;
    }
    pos = at + 1;
  }
  if (!place_step(c, pos, kHundred, 100, sum)) return std::nullopt;
  if (!place_step(c, pos, kTen, 10, sum)) return std::nullopt;
  if (pos == c.size()) return sum;
  if (c.size() - pos == 1) {
    if (auto d = itn_ja_digit_value(c[pos])) return sum + *d;
  }
  return std::nullopt;
}

std::optional<std::int64_t> itn_ja_cardinal_value(std::u32string_view c) {
  if (c.empty() || c.size() > kMaxNumberChars) return std::nullopt;
  for (char32_t ch : c) {
    if (!itn_ja_is_numeral(ch)) return std::nullopt;
  }
  std::int64_t total = 0;
  std::size_t pos = 0;
  const std::array<std::pair<char32_t, std::int64_t>, 3> scales = {
      {{kTrillion, kPow12}, {kHundredMillion, kPow8}, {kTenThousand, kPow4}}};
  for (const auto& [scale, weight] : scales) {
    std::size_t at = c.find(scale, pos);
    if (at == std::u32string_view::npos) continue;
    auto m = scale_multiplier(c.substr(pos, at - pos));
    if (!m) return std::nullopt;
    total += *m * weight;
    pos = at + 1;
  }
  if (pos == c.size()) return total;
  auto rest = itn_ja_cardinal_group(c.substr(pos));
  if (!rest) return std::nullopt;
  return total + *rest;
}

std::optional<std::int64_t> itn_ja_cardinal_value(std::string_view text) {
  return itn_ja_cardinal_value(std::u32string_view(to_code_points(text)));
}

std::string itn_ja_cardinal_format(std::int64_t value) {
  if (value == 0) return "0";
  // The magnitude as unsigned, so that the most negative value has one too.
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

std::string itn_ja_cardinal_tag(std::string_view text) {
  std::u32string chars = to_code_points(text);
  std::u32string_view c(chars);
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;  // chars before this index are in `out`
  for (std::size_t i = 0; i < c.size();) {
    if (!itn_ja_is_numeral(c[i])) {
      ++i;
      continue;
    }
    std::size_t end = itn_ja_numeral_run_end(c, i);
    if (auto value = itn_ja_cardinal_value(c.substr(i, end - i))) {
      out += from_code_points(c.substr(copied, i - copied));
      out += itn_ja_cardinal_format(*value);
      copied = end;
    }
    i = end;
  }
  out += from_code_points(c.substr(copied));
  return out;
}

}  // namespace txnorm

#include "textnorm/src/itn/en/Cardinal.h"

#include <unicode/uchar.h>

#include "textnorm/src/itn/en/EnText.h"
#include "textnorm/src/itn/en/Tables.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

using en::Int128;

bool all_digit_words(const std::vector<std::string_view>& words) {
  for (std::string_view w : words) {
    if (!itn_en_digit_word_value(w)) return false;
  }
  return true;
}

// The value of two or more digit words read as one digit string.
std::optional<Int128> digit_run_value(const std::vector<std::string_view>& words, bool paired) {
  std::string digits;
  if (paired) {
    itn_en_digit_words_append_paired(words, digits);
  } else {
    itn_en_digit_words_append(words, digits);
  }
  return en::parse_digit_string(digits);
}

std::optional<std::int64_t> lookup(const std::unordered_map<std::string_view, std::int64_t>& table,
                                   std::string_view word) {
  auto it = table.find(word);
  if (it == table.end()) return std::nullopt;
  return it->second;
}

// m of the accumulation: the group, counted as one when it is 0 or 1.
Int128 multiplier(Int128 group) { return group > 1 ? group : 1; }

}  // namespace

const std::unordered_map<std::string_view, std::int64_t>& ITN_EN_UNITS() {
  static const std::unordered_map<std::string_view, std::int64_t> table = {
      {"zero", 0},     {"one", 1},        {"two", 2},         {"three", 3},      {"four", 4},
      {"five", 5},     {"six", 6},        {"seven", 7},       {"eight", 8},      {"nine", 9},
      {"ten", 10},     {"eleven", 11},    {"twelve", 12},     {"thirteen", 13},  {"fourteen", 14},
      {"fifteen", 15}, {"sixteen", 16},   {"seventeen", 17},  {"eighteen", 18},  {"nineteen", 19},
  };
  return table;
}

const std::unordered_map<std::string_view, std::int64_t>& ITN_EN_TENS() {
  static const std::unordered_map<std::string_view, std::int64_t> table = {
      {"twenty", 20}, {"thirty", 30},  {"forty", 40},  {"fifty", 50},
      {"sixty", 60},  {"seventy", 70}, {"eighty", 80}, {"ninety", 90},
  };
  return table;
}

const std::unordered_map<std::string_view, __int128>& ITN_EN_SCALES() {
  static const std::unordered_map<std::string_view, __int128> table = [] {
    const Int128 e3 = 1000;
    return std::unordered_map<std::string_view, __int128>{
        {"hundred", 100},
        {"thousand", e3},
        {"million", e3 * e3},
        {"billion", e3 * e3 * e3},
        {"trillion", e3 * e3 * e3 * e3},
        {"quadrillion", e3 * e3 * e3 * e3 * e3},
        {"quintillion", e3 * e3 * e3 * e3 * e3 * e3},
        {"sextillion", e3 * e3 * e3 * e3 * e3 * e3 * e3},
        {"lakh", 100000},
        {"crore", 10000000},
    };
  }();
  return table;
}

std::vector<std::string_view> itn_en_number_words(std::string_view lowered) {
  std::vector<std::string_view> words = split_white_space(lowered);
  std::erase_if(words, [](std::string_view w) { return w == "a" || w == "and"; });
  return words;
}

std::optional<char> itn_en_digit_word_value(std::string_view word) {
  static constexpr std::string_view kDigits[] = {"zero", "one", "two",   "three", "four",
                                                 "five", "six", "seven", "eight", "nine"};
  if (word == "o" || word == "oh") return '0';
  for (int d = 0; d < 10; ++d) {
    if (word == kDigits[d]) return static_cast<char>('0' + d);
  }
  return std::nullopt;
}

bool itn_en_and_joins_numbers(const std::vector<std::string_view>& words) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] != "and") continue;
    if (i == 0 || i + 1 == words.size() || !ITN_EN_SCALES().contains(words[i - 1])) return false;
  }
  return true;
}

void itn_en_digit_words_append(const std::vector<std::string_view>& words, std::string& out) {
  for (std::string_view w : words) {
    if (auto digit = itn_en_digit_word_value(w)) out.push_back(*digit);
  }
}

void itn_en_digit_words_append_paired(const std::vector<std::string_view>& words, std::string& out) {
  itn_en_digit_words_append(words, out);
}

std::string itn_en_concat_numbers(const std::vector<__int128>& values) {
  std::string out;
  for (Int128 v : values) out += en::to_decimal(v);
  return out;
}

std::optional<__int128> itn_en_cardinal_parse_words(const std::vector<std::string_view>& words) {
  const auto& units = ITN_EN_UNITS();
  const auto& tens = ITN_EN_TENS();
  const auto& scales = ITN_EN_SCALES();
  const std::size_t n = words.size();
  if (n == 0) return std::nullopt;

  // "fifteen hundred", "nineteen hundred (oh) five", "twenty hundred ten".
  if (n >= 2 && words[1] == "hundred") {
    std::optional<std::int64_t> first = lookup(units, words[0]);
    if (first && (*first < 11 || *first > 19)) first.reset();
    if (!first) first = lookup(tens, words[0]);
    if (first) {
      Int128 hundreds = static_cast<Int128>(*first) * 100;
      if (n == 2) return hundreds;
      if (auto rest = itn_en_cardinal_parse(en::join_words(words, 2))) {
        Int128 sum;
        if (__builtin_add_overflow(hundreds, *rest, &sum)) return std::nullopt;
        return sum;
      }
    }
  }

  // No order is checked: "five five" is 10, "thousand million" 1001000.
  Int128 total = 0;
  Int128 group = 0;
  for (std::string_view w : words) {
    if (auto v = lookup(units, w)) {
      if (__builtin_add_overflow(group, static_cast<Int128>(*v), &group)) return std::nullopt;
    } else if (auto t = lookup(tens, w)) {
      if (__builtin_add_overflow(group, static_cast<Int128>(*t), &group)) return std::nullopt;
    } else if (w == "hundred") {
      if (__builtin_mul_overflow(multiplier(group), static_cast<Int128>(100), &group)) return std::nullopt;
    } else if (auto it = scales.find(w); it != scales.end()) {
      Int128 product;
      if (__builtin_mul_overflow(it->second, multiplier(group), &product)) return std::nullopt;
      if (__builtin_add_overflow(total, product, &total)) return std::nullopt;
      group = 0;
    } else {
      return std::nullopt;
    }
  }
  Int128 result;
  if (__builtin_add_overflow(total, group, &result)) return std::nullopt;
  return result;
}

std::optional<__int128> itn_en_cardinal_parse(std::string_view text) {
  std::string lowered = lower_full(text);
  std::vector<std::string_view> words = itn_en_number_words(lowered);
  if (words.empty()) return std::nullopt;
  if (words.size() >= 2 && all_digit_words(words)) return digit_run_value(words, false);
  return itn_en_cardinal_parse_words(words);
}

std::optional<__int128> itn_en_cardinal_parse_paired(std::string_view text) {
  std::string lowered = lower_full(text);
  std::vector<std::string_view> words = itn_en_number_words(lowered);
  if (words.empty()) return std::nullopt;
  if (words.size() >= 2 && all_digit_words(words)) return digit_run_value(words, true);

  const auto& units = ITN_EN_UNITS();
  const auto& tens = ITN_EN_TENS();
  const auto& scales = ITN_EN_SCALES();
  for (std::string_view w : words) {
    if (scales.contains(w)) return itn_en_cardinal_parse_words(words);
  }

  std::vector<Int128> groups;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (auto t = lookup(tens, words[i])) {
      std::optional<std::int64_t> unit;
      if (i + 1 < words.size()) unit = lookup(units, words[i + 1]);
      if (unit && *unit >= 1 && *unit <= 9) {
        groups.push_back(*t + *unit);
        ++i;
      } else {
        groups.push_back(*t);
      }
    } else if (auto u = lookup(units, words[i])) {
      groups.push_back(*u);
    } else {
      return itn_en_cardinal_parse_words(words);
    }
  }
  if (groups.size() < 2) return itn_en_cardinal_parse_words(words);
  return en::parse_digit_string(itn_en_concat_numbers(groups));
}

std::optional<std::string> itn_en_cardinal_tag(std::string_view span, NumberParser parser) {
  if (!parser) return std::nullopt;
  std::string_view trimmed = trim(span);
  std::string lowered = lower_full(trimmed);
  if (lowered == "zero") return std::string(trimmed);
  if (lowered == "twelve" && trimmed.find(' ') == std::string_view::npos) {
    std::size_t pos = 0;
    if (!trimmed.empty() && u_isupper(static_cast<UChar32>(next_code_point(trimmed, pos)))) {
      return std::string(trimmed);
    }
  }
  bool negative = false;
  std::string_view rest = lowered;
  if (rest.starts_with("minus ")) {
    negative = true;
    rest.remove_prefix(6);
  } else if (rest.starts_with("negative ")) {
    negative = true;
    rest.remove_prefix(9);
  }
  // The parsers drop every "and"; a span must not lose a conjunction that
  // stands between two numbers or at its edge ("three and four", "and twelve").
  if (!itn_en_and_joins_numbers(split_white_space(rest))) return std::nullopt;
  std::optional<Int128> value = parser(rest);
  if (!value) return std::nullopt;
  std::string digits = en::to_decimal(*value);
  return negative ? "-" + digits : digits;
}

std::optional<std::string> itn_en_cardinal_tag_plain(std::string_view span) {
  return itn_en_cardinal_tag(span, &itn_en_cardinal_parse);
}

std::optional<std::string> itn_en_cardinal_tag_paired(std::string_view span) {
  return itn_en_cardinal_tag(span, &itn_en_cardinal_parse_paired);
}

}  // namespace txnorm

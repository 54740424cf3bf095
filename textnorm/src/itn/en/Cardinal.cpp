#include "textnorm/src/itn/en/Cardinal.h"

#include <unicode/uchar.h>

#include <array>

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

// What the parsers know of one word, looked up once: every word of the three
// tables, the digit words, "a" and "and".
struct WordInfo {
  enum Kind : unsigned char { skipped, unit, tens, hundred, scale } kind = skipped;
  bool digit = false;
  Int128 value = 0;  // units and tens: their value; scales: their size
};

// The words are at most eleven bytes: they are bucketed by length, and a
// lookup compares the few words of one bucket.
const WordInfo* word_info(std::string_view w) {
  struct Entry {
    std::string_view word;
    WordInfo info;
  };
  using Buckets = std::array<std::vector<Entry>, 12>;
  static const Buckets buckets = [] {
    std::unordered_map<std::string_view, WordInfo> all;
    for (const auto& [word, value] : ITN_EN_UNITS()) all[word] = {WordInfo::unit, false, value};
    for (const auto& [word, value] : ITN_EN_TENS()) all[word] = {WordInfo::tens, false, value};
    for (const auto& [word, value] : ITN_EN_SCALES()) {
      all[word] = {word == "hundred" ? WordInfo::hundred : WordInfo::scale, false, value};
    }
    for (std::string_view word : {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight",
                                  "nine", "o", "oh"}) {
      all[word].digit = true;
    }
    all["a"] = {};
    all["and"] = {};
    Buckets out;
    for (const auto& [word, info] : all) out[word.size()].push_back({word, info});
    return out;
  }();
  if (w.empty() || w.size() >= buckets.size()) return nullptr;
  for (const Entry& entry : buckets[w.size()]) {
    std::size_t i = 0;
    while (i < w.size() && entry.word[i] == w[i]) ++i;
    if (i == w.size()) return &entry.info;
  }
  return nullptr;
}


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
  std::vector<std::string_view> words = en::split_words(lowered);
  std::erase_if(words, [](std::string_view w) { return w == "a" || w == "and"; });
  return words;
}

std::optional<char> itn_en_digit_word_value(std::string_view word) {
  if (word.size() > 5) return std::nullopt;  // "three", "seven" and "eight" are the longest
  static constexpr std::string_view kDigits[] = {"zero", "one", "two",   "three", "four",
                                                 "five", "six", "seven", "eight", "nine"};
  if (word == "o" || word == "oh") return '0';
  for (int d = 0; d < 10; ++d) {
    if (word == kDigits[d]) return static_cast<char>('0' + d);
  }
  return std::nullopt;
}

bool itn_en_is_number_word(std::string_view w) { return word_info(w) != nullptr; }

bool itn_en_starts_with_number_word(std::string_view ascii_text, std::initializer_list<std::string_view> also) {
  en::LowerWord first(en::first_ascii_word(ascii_text));
  for (std::string_view w : also) {
    if (first.view() == w) return true;
  }
  return itn_en_is_number_word(first.view());
}

bool itn_en_all_number_words(std::string_view ascii_text, std::initializer_list<std::string_view> also,
                             bool except_last) {
  const char* last_end = nullptr;
  if (except_last) {
    std::string_view last = en::last_ascii_word(ascii_text);
    last_end = last.data() + last.size();
  }
  return en::for_each_ascii_word(ascii_text, [&](std::string_view raw, std::string_view w) {
    if (except_last && raw.data() + raw.size() == last_end) return true;
    if (itn_en_is_number_word(w)) return true;
    for (std::string_view a : also) {
      if (w == a) return true;
    }
    return false;
  });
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

namespace {

// The plain parser over pure-ASCII text, reading the words in place: the
// same results as the general path, without copying the text or the words.
std::optional<Int128> cardinal_parse_ascii(std::string_view text) {
  // Every word must be a digit word or in a table; note whether all are digits.
  std::size_t count = 0;
  bool all_digits = true;
  bool known = en::for_each_ascii_word(text, [&](std::string_view, std::string_view w) {
    const WordInfo* info = word_info(w);
    if (!info) return false;
    if (info->kind == WordInfo::skipped && !info->digit) return true;  // "a", "and"
    all_digits = all_digits && info->digit;
    ++count;
    return true;
  });
  if (!known || count == 0) return std::nullopt;

  if (count >= 2 && all_digits) {
    Int128 value = 0;
    bool fits = en::for_each_ascii_word(text, [&](std::string_view, std::string_view w) {
      const WordInfo* info = word_info(w);
      if (!info->digit) return true;
      int d = *itn_en_digit_word_value(w) - '0';
      return !__builtin_mul_overflow(value, 10, &value) && !__builtin_add_overflow(value, d, &value);
    });
    if (!fits) return std::nullopt;
    return value;
  }

  // Hundreds rule: the first two words, then the text after the second.
  const WordInfo* first = nullptr;
  bool second_is_hundred = false;
  std::size_t after_second = 0;
  std::size_t seen = 0;
  en::for_each_ascii_word(text, [&](std::string_view raw, std::string_view w) {
    const WordInfo* info = word_info(w);
    if (info->kind == WordInfo::skipped && !info->digit) return true;
    if (seen == 0) first = info;
    if (seen == 1) {
      second_is_hundred = info->kind == WordInfo::hundred;
      after_second = static_cast<std::size_t>(raw.data() + raw.size() - text.data());
    }
    return ++seen < 2;
  });
  if (count >= 2 && second_is_hundred &&
      ((first->kind == WordInfo::unit && first->value >= 11 && first->value <= 19) || first->kind == WordInfo::tens)) {
    Int128 hundreds = first->value * 100;
    if (count == 2) return hundreds;
    if (auto rest = itn_en_cardinal_parse(text.substr(after_second))) {
      Int128 sum;
      if (__builtin_add_overflow(hundreds, *rest, &sum)) return std::nullopt;
      return sum;
    }
  }

  Int128 total = 0;
  Int128 group = 0;
  bool ok = en::for_each_ascii_word(text, [&](std::string_view, std::string_view w) {
    const WordInfo* info = word_info(w);
    switch (info->kind) {
      case WordInfo::skipped:
        return !info->digit;  // "a" and "and" are dropped; "o" and "oh" outside a digit run fail
      case WordInfo::unit:
      case WordInfo::tens:
        return !__builtin_add_overflow(group, info->value, &group);
      case WordInfo::hundred:
        return !__builtin_mul_overflow(multiplier(group), static_cast<Int128>(100), &group);
      case WordInfo::scale: {
        Int128 product;
        if (__builtin_mul_overflow(info->value, multiplier(group), &product)) return false;
        if (__builtin_add_overflow(total, product, &total)) return false;
        group = 0;
        return true;
      }
    }
    return false;
  });
  Int128 result;
  if (!ok || __builtin_add_overflow(total, group, &result)) return std::nullopt;
  return result;
}

}  // namespace

std::optional<__int128> itn_en_cardinal_parse(std::string_view text) {
  if (en::is_ascii(text)) return cardinal_parse_ascii(text);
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
  std::string_view trimmed = en::trim(span);
  if (en::is_ascii(trimmed)) {
    // The same steps on the span itself: ASCII lower-casing is letter by letter.
    if (ascii_iequals(trimmed, "zero")) return std::string(trimmed);
    if (ascii_iequals(trimmed, "twelve") && trimmed[0] >= 'A' && trimmed[0] <= 'Z') return std::string(trimmed);
    bool negative = false;
    std::string_view rest = trimmed;
    if (en::ascii_istarts_with(rest, "minus ")) {
      negative = true;
      rest.remove_prefix(6);
    } else if (en::ascii_istarts_with(rest, "negative ")) {
      negative = true;
      rest.remove_prefix(9);
    }
    if (!itn_en_starts_with_number_word(rest)) return std::nullopt;
    std::optional<Int128> value = parser(rest);
    if (!value) return std::nullopt;
    if (en::LowerAscii lowered(rest); lowered.contains("and") && !itn_en_and_joins_numbers(en::split_words(lowered.view()))) {
      return std::nullopt;
    }
    std::string digits = en::to_decimal(*value);
    return negative ? "-" + digits : digits;
  }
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
  if (!itn_en_and_joins_numbers(en::split_words(rest))) return std::nullopt;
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

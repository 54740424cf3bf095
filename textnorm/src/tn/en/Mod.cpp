#include "textnorm/src/tn/en/Mod.h"

#include <algorithm>
#include <array>
#include <vector>

#include "textnorm/src/lib/RuleHelpers.h"
#include "textnorm/src/lib/Text.h"
#include "textnorm/src/tn/en/Date.h"
#include "textnorm/src/tn/en/Measure.h"
#include "textnorm/src/tn/en/Money.h"
#include "textnorm/src/tn/en/Tables.h"
#include "textnorm/src/tn/en/Time.h"
#include "textnorm/src/tn/shared/TnTextHelpers.h"

namespace txnorm {
namespace {

constexpr std::array<std::string_view, 20> EN_ONES = {
    "zero",    "one",     "two",       "three",    "four",     "five",    "six",
    "seven",   "eight",   "nine",      "ten",      "eleven",   "twelve",  "thirteen",
    "fourteen", "fifteen", "sixteen",  "seventeen", "eighteen", "nineteen"};
constexpr std::array<std::string_view, 8> EN_TENS = {"twenty", "thirty",  "forty",  "fifty",
                                                     "sixty",  "seventy", "eighty", "ninety"};

struct Scale {
  std::uint64_t value;
  std::string_view word;
};
constexpr std::array<Scale, 6> EN_SCALES = {{{1000000000000000000ull, "quintillion"},
                                             {1000000000000000ull, "quadrillion"},
                                             {1000000000000ull, "trillion"},
                                             {1000000000ull, "billion"},
                                             {1000000ull, "million"},
                                             {1000ull, "thousand"}}};

struct OrdinalRow {
  std::string_view cardinal;
  std::string_view ordinal;
};
constexpr std::array<OrdinalRow, 32> EN_ORDINAL_WORDS = {{
    {"one", "first"},          {"two", "second"},         {"three", "third"},
    {"four", "fourth"},        {"five", "fifth"},         {"six", "sixth"},
    {"seven", "seventh"},      {"eight", "eighth"},       {"nine", "ninth"},
    {"ten", "tenth"},          {"eleven", "eleventh"},    {"twelve", "twelfth"},
    {"thirteen", "thirteenth"}, {"fourteen", "fourteenth"}, {"fifteen", "fifteenth"},
    {"sixteen", "sixteenth"},  {"seventeen", "seventeenth"}, {"eighteen", "eighteenth"},
    {"nineteen", "nineteenth"}, {"twenty", "twentieth"},  {"thirty", "thirtieth"},
    {"forty", "fortieth"},     {"fifty", "fiftieth"},     {"sixty", "sixtieth"},
    {"seventy", "seventieth"}, {"eighty", "eightieth"},   {"ninety", "ninetieth"},
    {"hundred", "hundredth"},  {"thousand", "thousandth"}, {"million", "millionth"},
    {"billion", "billionth"},  {"trillion", "trillionth"},
}};

constexpr std::array<std::string_view, 3> EN_FRACTION_SINGULAR = {"half", "third", "quarter"};
constexpr std::array<std::string_view, 3> EN_FRACTION_PLURAL = {"halves", "thirds", "quarters"};

// 2 × 10^21: from here the quintillion count reaches 2000, beyond the group reader.
constexpr U128 kAndLimit = static_cast<U128>(2000) * 1000000000000000000ull;


void add_word(std::string& out, std::string_view word) {
  if (word.empty()) return;
  if (!out.empty()) out.push_back(' ');
  out += word;
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

// --- Number words ---

std::string en_chunk_words(std::uint32_t n) {
  std::string out;
  if (n == 0 || n >= 2000) return out;
  if (n >= 100) {
    add_word(out, EN_ONES[n / 100]);
    add_word(out, "hundred");
  }
  std::uint32_t r = n % 100;
  if (r >= 1 && r <= 19) {
    add_word(out, EN_ONES[r]);
  } else if (r >= 20) {
    add_word(out, EN_TENS[r / 10 - 2]);
    if (r % 10 != 0) add_word(out, EN_ONES[r % 10]);
  }
  return out;
}

std::string tn_en_number_to_words(std::int64_t n) {
  if (n == 0) return "zero";
  // Unsigned negation gives the most negative value its magnitude 2^63.
  std::uint64_t m = n < 0 ? ~static_cast<std::uint64_t>(n) + 1 : static_cast<std::uint64_t>(n);
  std::string out;
  if (n < 0) out = "minus";
  for (const Scale& scale : EN_SCALES) {
    if (m >= scale.value) {
      add_word(out, en_chunk_words(static_cast<std::uint32_t>(m / scale.value)));
      add_word(out, scale.word);
      m %= scale.value;
    }
  }
  if (m > 0) add_word(out, en_chunk_words(static_cast<std::uint32_t>(m)));
  return out;
}

std::optional<std::string> tn_en_number_to_words_and(U128 n) {
  if (n >= kAndLimit) return std::nullopt;
  if (n == 0) return std::string("zero");
  std::string out;
  for (const Scale& scale : EN_SCALES) {
    if (n >= scale.value) {
      add_word(out, en_chunk_words(static_cast<std::uint32_t>(n / scale.value)));
      add_word(out, scale.word);
      n %= scale.value;
    }
  }
  auto r = static_cast<std::uint32_t>(n);
  if (r > 0 && r < 100) {
    add_word(out, en_chunk_words(r));
  } else if (r >= 100) {
    add_word(out, EN_ONES[r / 100]);
    add_word(out, "hundred");
    if (r % 100 != 0) {
      add_word(out, "and");
      add_word(out, en_chunk_words(r % 100));
    }
  }
  return out;
}

std::string en_ordinalize_words(std::string_view words) {
  std::vector<std::string_view> parts = split_white_space(words);
  if (parts.empty()) return std::string(words);
  for (const OrdinalRow& row : EN_ORDINAL_WORDS) {
    if (row.cardinal == parts.back()) {
      std::string out = join_words(parts, 0, parts.size() - 1);
      add_word(out, row.ordinal);
      return out;
    }
  }
  return std::string(words) + "th";
}

std::string tn_en_ordinal_words(std::int64_t n) { return en_ordinalize_words(tn_en_number_to_words(n)); }

std::optional<std::string> en_fraction_words(std::string_view text, bool allow_a_half) {
  std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  auto numerator = en_parse_i64(trim(text.substr(0, slash)));
  if (!numerator) return std::nullopt;
  std::string_view denominator_text = trim(text.substr(slash + 1));
  if (denominator_text.size() > 2) {
    std::string suffix = ascii_lower(denominator_text.substr(denominator_text.size() - 2));
    std::string_view head = denominator_text.substr(0, denominator_text.size() - 2);
    if ((suffix == "nd" || suffix == "rd" || suffix == "st" || suffix == "th") && en_all_digits(head)) {
      denominator_text = head;
    }
  }
  auto denominator = en_parse_i64(denominator_text);
  if (!denominator) return std::nullopt;
  std::string number = tn_en_number_to_words(*numerator);
  if (*denominator == 1) return number + " over one";
  std::string word;
  if (*numerator == 1 && allow_a_half && *denominator == 2) return std::string("a half");
  if (*denominator >= 2 && *denominator <= 4) {
    word = std::string((*numerator == 1 ? EN_FRACTION_SINGULAR : EN_FRACTION_PLURAL)[*denominator - 2]);
  } else {
    word = tn_en_ordinal_words(*denominator);
    if (*numerator != 1) word += "s";
  }
  return number + " " + word;
}

// --- Integer parses ---

std::optional<std::int64_t> en_parse_i64(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (!en_all_digits(text)) return std::nullopt;
  // Accumulate the magnitude unsigned: the most negative value fits only there.
  constexpr std::uint64_t kMaxMagnitude = 9223372036854775808ull;
  std::uint64_t m = 0;
  for (char c : text) {
    auto d = static_cast<std::uint64_t>(c - '0');
    if (m > (kMaxMagnitude - d) / 10) return std::nullopt;
    m = m * 10 + d;
  }
  if (negative) return static_cast<std::int64_t>(~m + 1);
  if (m > kMaxMagnitude - 1) return std::nullopt;
  return static_cast<std::int64_t>(m);
}

std::optional<U128> en_parse_u128(std::string_view text) {
  if (!en_all_digits(text)) return std::nullopt;
  const U128 max = ~static_cast<U128>(0);
  U128 value = 0;
  for (char c : text) {
    auto d = static_cast<unsigned>(c - '0');
    if (value > (max - d) / 10) return std::nullopt;
    value = value * 10 + d;
  }
  return value;
}

std::optional<std::int64_t> en_parse_digits_i64(std::string_view text) {
  if (!en_all_digits(text)) return std::nullopt;
  return en_parse_i64(text);
}

bool en_all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!is_ascii_digit(c)) return false;
  }
  return true;
}

bool en_all_letters(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!is_ascii_letter(c)) return false;
  }
  return true;
}

// --- Number rules ---

std::optional<std::string> tn_en_fraction_expand(std::string_view span) {
  std::string_view trimmed = trim_span(span);
  if (trimmed.find('/') == std::string_view::npos) return std::nullopt;
  std::string text = replace_all(replace_all(trimmed, " /", "/"), "/ ", "/");
  std::size_t space = text.find(' ');
  if (space == std::string::npos) return en_fraction_words(text, false);
  std::string_view view = text;
  auto whole = en_parse_i64(trim(view.substr(0, space)));
  if (!whole) return std::nullopt;
  auto fraction = en_fraction_words(trim(view.substr(space + 1)), true);
  if (!fraction) return std::nullopt;
  return tn_en_number_to_words(*whole) + " and " + *fraction;
}

namespace {

std::optional<std::string> hyphenated_code(std::string_view text) {
  if (text.find('-') == std::string_view::npos) return std::nullopt;
  for (char c : text) {
    if (c >= 'a' && c <= 'z') return std::nullopt;
  }
  std::vector<std::string_view> parts = split_on(text, '-');
  if (parts.size() < 3) return std::nullopt;
  bool any_digits = false, any_letters = false;
  for (std::string_view part : parts) {
    if (en_all_digits(part)) {
      any_digits = true;
    } else if (en_all_letters(part)) {
      any_letters = true;
    } else {
      return std::nullopt;
    }
  }
  if (!any_digits || !any_letters) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    bool last = i + 1 == parts.size();
    if (en_all_digits(parts[i])) {
      auto value = en_parse_i64(parts[i]);
      if (!value) return std::nullopt;
      out += tn_en_number_to_words(*value);
      if (!last) out += ", ";
    } else {
      out += parts[i];
      if (!last) out += " ";
    }
  }
  return out;
}

bool is_group_separator(char c) { return c == ' ' || c == '(' || c == ')' || c == '-' || c == '.'; }

// Runs of consecutive digits; a separator ends a non-empty run, any other
// character is skipped without ending it.
std::vector<std::string> en_phone_digit_groups(std::string_view text) {
  std::vector<std::string> groups;
  std::string run;
  for (char c : text) {
    if (is_ascii_digit(c)) {
      run.push_back(c);
    } else if (is_group_separator(c) && !run.empty()) {
      groups.push_back(std::move(run));
      run.clear();
    }
  }
  if (!run.empty()) groups.push_back(std::move(run));
  return groups;
}

std::optional<std::string> digit_groups(std::string_view text) {
  std::size_t digits = 0;
  bool separator = false;
  for (char c : text) {
    if (is_ascii_digit(c)) {
      ++digits;
    } else if (is_group_separator(c)) {
      separator = true;
    } else if (c != '+') {
      return std::nullopt;
    }
  }
  if (digits < 7 || !separator) return std::nullopt;
  bool plus = text.front() == '+';
  std::vector<std::string> groups = en_phone_digit_groups(plus ? trim_start(text.substr(1)) : text);
  if (groups.empty()) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (i > 0) out += ", ";
    if (i == 0 && plus) out += "plus ";
    out += en_digits_spoken(groups[i]);
  }
  return out;
}

}  // namespace

std::optional<std::string> tn_en_digit_groups_expand(std::string_view span) {
  std::string_view text = trim_span(span);
  if (text.empty()) return std::nullopt;
  if (auto code = hyphenated_code(text)) return code;
  return digit_groups(text);
}

std::optional<std::string> tn_en_ordinal_expand(std::string_view span) {
  std::string_view text = trim_span(span);
  if (text.size() <= 1 || !(is_ascii_digit(text[0]) || text[0] == ',')) return std::nullopt;
  std::string_view suffix = text.substr(text.size() - 2);
  if (suffix != "st" && suffix != "nd" && suffix != "rd" && suffix != "th") return std::nullopt;
  std::string number = strip_commas(text.substr(0, text.size() - 2));
  auto value = en_parse_digits_i64(number);
  if (!value) return std::nullopt;
  std::int64_t v = *value;
  std::string_view expected = "th";
  if (v % 100 < 11 || v % 100 > 13) {
    if (v % 10 == 1) expected = "st";
    if (v % 10 == 2) expected = "nd";
    if (v % 10 == 3) expected = "rd";
  }
  if (suffix == expected) return tn_en_ordinal_words(v);
  std::string reading = v > 99 ? en_digits_spoken(number) : tn_en_number_to_words(v);
  return reading + " " + std::string(suffix);
}

std::optional<std::string> tn_en_decimal_expand(std::string_view span) {
  std::string_view text = trim_span(span);
  if (text.empty() || !(is_ascii_digit(text[0]) || text[0] == '-' || text[0] == '.')) return std::nullopt;
  std::string_view number = text;
  std::string_view scale;
  static constexpr std::string_view kScaleWords[] = {"billion",     "million",     "trillion",
                                                     "quadrillion", "quintillion", "thousand"};
  for (std::string_view word : kScaleWords) {
    if (!ends_with(text, word)) continue;
    std::string_view before = trim_end(text.substr(0, text.size() - word.size()));
    if (before.empty()) continue;
    number = before;
    scale = text.substr(text.size() - word.size());
    break;
  }
  if (scale.empty() && text.size() >= 2 && text[text.size() - 2] == ' ') {
    char last = text.back();
    if (last == 'K' || last == 'M' || last == 'B' || last == 'G' || last == 'T') {
      std::string_view before = trim_end(text.substr(0, text.size() - 1));
      if (!before.empty()) {
        number = before;
        scale = text.substr(text.size() - 1);
      }
    }
  }
  std::string reading;
  std::size_t dot = number.find('.');
  if (dot != std::string_view::npos) {
    bool negative = dot != 0 && number.front() == '-';
    std::string_view whole = number.substr(negative ? 1 : 0, dot - (negative ? 1 : 0));
    std::string_view fraction = number.substr(dot + 1);
    if (!whole.empty() && !en_all_digits(whole)) return std::nullopt;
    if (!en_all_digits(fraction)) return std::nullopt;
    std::string sign = negative ? "minus " : "";
    if (whole.empty()) {
      reading = sign + "point " + en_digits_spoken(fraction);
    } else {
      auto value = en_parse_digits_i64(whole);
      if (!value) return std::nullopt;
      reading = sign + tn_en_number_to_words(*value) + " point " + en_digits_spoken(fraction);
    }
  } else {
    if (scale.empty()) return std::nullopt;
    bool negative = !number.empty() && number.front() == '-';
    auto value = en_parse_digits_i64(number.substr(negative ? 1 : 0));
    if (!value) return std::nullopt;
    reading = (negative ? "minus " : "") + tn_en_number_to_words(*value);
  }
  if (scale.empty()) return reading;
  return reading + " " + std::string(scale);
}

std::optional<std::string> tn_en_cardinal_expand(std::string_view span) {
  std::string_view text = trim_span(span);
  if (text.empty()) return std::nullopt;
  bool negative = text.front() == '-';
  if (negative) text.remove_prefix(1);
  bool any_digit = false, comma = false;
  for (char c : text) {
    if (is_ascii_digit(c)) {
      any_digit = true;
    } else if (c == ',') {
      comma = true;
    } else {
      return std::nullopt;
    }
  }
  if (!any_digit) return std::nullopt;
  std::string digits = strip_commas(text);
  if (!negative && !comma && digits.size() >= 2 && (digits.front() == '0' || digits.size() >= 5)) {
    return en_digits_spoken(digits);
  }
  auto value = en_parse_u128(digits);
  if (!value) return std::nullopt;
  auto words = tn_en_number_to_words_and(*value);
  if (!words) return std::nullopt;
  return negative ? "minus " + *words : *words;
}

// --- Abbreviations, Roman numerals, ranges, symbols ---

std::optional<std::string> tn_en_whitelist_expand(std::string_view span) {
  std::string_view text = trim_span(span);
  const auto& table = TN_EN_WHITELIST();
  // Spans longer than every key are not hashed at all.
  static const std::size_t longest_key = [&] {
    std::size_t longest = 0;
    for (const auto& [key, spoken] : table) longest = std::max(longest, key.size());
    return longest;
  }();
  if (text.size() <= longest_key) {
    if (auto it = table.find(text); it != table.end()) return it->second;
  }
  // Dotted capitals: "U.S" -> "US"; every piece one capital, so "U.S." (an
  // empty last piece) does not qualify.
  if (text.find('.') == std::string_view::npos) return std::nullopt;
  // Capital, dot, capital, ...: odd positions dots, even ones capitals.
  if (text.size() < 3 || text.size() % 2 == 0) return std::nullopt;
  std::string letters;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (i % 2 == 1 ? c != '.' : (c < 'A' || c > 'Z')) return std::nullopt;
    if (i % 2 == 0) letters.push_back(c);
  }
  return letters;
}

namespace {

constexpr std::string_view EN_SECTION_WORDS[] = {"part", "class", "chapter", "article", "section", "paragraph"};

int roman_value(char c) {
  switch (c) {
    case 'I': case 'i': return 1;
    case 'V': case 'v': return 5;
    case 'X': case 'x': return 10;
    case 'L': case 'l': return 50;
    case 'C': case 'c': return 100;
    case 'D': case 'd': return 500;
    case 'M': case 'm': return 1000;
    default: return 0;
  }
}

// Summed from the right: a letter smaller than the largest met so far is
// subtracted ("IV" 4, "IIII" 4, "IC" 99). Nothing for any other letter.
std::optional<std::int64_t> roman_numeral(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::int64_t total = 0;
  int largest = 0;
  for (std::size_t i = text.size(); i-- > 0;) {
    int value = roman_value(text[i]);
    if (value == 0) return std::nullopt;
    if (value < largest) {
      total -= value;
    } else {
      total += value;
      largest = value;
    }
  }
  return total;
}

}  // namespace

std::optional<std::string> tn_en_section_expand(std::string_view span) {
  std::string_view text = trim_span(span);
  if (text.empty() || roman_value(text.back()) == 0) return std::nullopt;
  std::size_t space = text.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  std::string_view word = text.substr(0, space);
  std::string_view rest = trim(text.substr(space + 1));
  auto value = roman_numeral(rest);
  if (!value) return std::nullopt;
  std::string lower = lower_full(word);
  for (std::string_view section : EN_SECTION_WORDS) {
    if (section == lower) return std::string(word) + " " + tn_en_number_to_words(*value);
  }
  // A name: "Henry VIII". One-letter numerals after a name ("Henry V") are
  // too often a plain letter.
  bool name = word.size() >= 2 && word[0] >= 'A' && word[0] <= 'Z';
  for (char c : word.substr(1)) name = name && c >= 'a' && c <= 'z';
  if (rest.size() >= 2 && name) return std::string(word) + " " + tn_en_ordinal_words(*value);
  return std::nullopt;
}

namespace {

constexpr std::string_view kCurrencySigns[] = {"$", "\xC2\xA3", "\xC2\xA5", "\xE2\x82\xA9", "\xE2\x82\xAC"};

bool starts_with_currency(std::string_view text) {
  for (std::string_view sign : kCurrencySigns) {
    if (text.substr(0, sign.size()) == sign) return true;
  }
  return false;
}

// An optional "'", at least one ASCII digit, a final "s": "1980s", "'80s".
bool decade_shape(std::string_view text) {
  if (!text.empty() && text.front() == '\'') text.remove_prefix(1);
  return text.size() >= 2 && text.back() == 's' && en_all_digits(text.substr(0, text.size() - 1));
}

using Rule = std::optional<std::string> (*)(std::string_view);

std::optional<std::string> both_sides(std::string_view left, std::string_view right, Rule rule,
                                      std::string_view joiner) {
  auto l = rule(left);
  if (!l) return std::nullopt;
  auto r = rule(right);
  if (!r) return std::nullopt;
  return *l + std::string(joiner) + *r;
}

std::optional<std::string> dash_range(std::string_view left, std::string_view right) {
  if (starts_with_currency(left) && starts_with_currency(right)) {
    return both_sides(left, right, &tn_en_money_expand, " to ");
  }
  if (auto times = both_sides(left, right, &tn_en_time_expand, " to ")) return times;
  if (auto measure = tn_en_measure_expand(right)) {
    auto l = tn_en_cardinal_expand(left);
    if (!l) return std::nullopt;
    return *l + " to " + *measure;
  }
  if (decade_shape(left) && decade_shape(right)) return both_sides(left, right, &tn_en_date_expand, " to ");
  if (left.size() == 4 && en_all_digits(left) && en_all_digits(right)) {
    std::string from = en_year_words(*en_parse_digits_i64(left));
    std::optional<std::string> to =
        right.size() == 4 ? std::optional<std::string>(en_year_words(*en_parse_digits_i64(right)))
                          : tn_en_cardinal_expand(right);
    if (!to) return std::nullopt;
    return from + " to " + *to;
  }
  return both_sides(left, right, &tn_en_cardinal_expand, " - ");
}

}  // namespace

std::optional<std::string> tn_en_range_expand(std::string_view span) {
  std::string_view text = trim_span(span);
  // Every side that can stand first is a number, a decade, a sum of money or
  // "mid-": it begins with a digit, "-", "'", a currency sign or "m".
  if (text.empty()) return std::nullopt;
  char first = text[0];
  if (!is_ascii_digit(first) && first != '-' && first != '\'' && first != 'm' && !starts_with_currency(text)) {
    return std::nullopt;
  }
  if (text.size() > 3 && text.substr(0, 4) == "mid-") {
    auto date = tn_en_date_expand(text.substr(4));
    if (!date) return std::nullopt;
    return "mid " + *date;
  }
  if (std::size_t plus = text.find('+'); plus != std::string_view::npos) {
    std::string_view left = trim(text.substr(0, plus)), right = trim(text.substr(plus + 1));
    if (!left.empty() && !right.empty()) return both_sides(left, right, &tn_en_cardinal_expand, " plus ");
  }
  if (std::size_t x = text.find('x'); x != std::string_view::npos) {
    std::string_view left = trim(text.substr(0, x)), right = trim(text.substr(x + 1));
    if (!left.empty() && !right.empty()) {
      if (auto product = both_sides(left, right, &tn_en_cardinal_expand, " x ")) return product;
    }
  }
  std::size_t dash = text.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  std::string_view left = trim(text.substr(0, dash)), right = trim(text.substr(dash + 1));
  if (left.empty() || right.empty()) return std::nullopt;
  return dash_range(left, right);
}

namespace {

constexpr WrittenSpoken EN_SYMBOL_WORDS[] = {
    {"#", "hash"},          {"$", "dollar"},        {"%", "percent"},        {"&", "and"},
    {"*", "asterisk"},      {"+", "plus"},          {"/", "slash"},          {"=", "equal sign"},
    {"@", "at"},            {"^", "circumflex"},    {"_", "underscore"},     {"|", "vertical bar"},
    {"~", "tilde"},         {"\xC2\xA3", "pound"},  {"\xC2\xA5", "yen"},     {"\xC2\xA7", "section"},
    {"\xC2\xA9", "copyright"}, {"\xC2\xAE", "registered trademark"}, {"\xC2\xB0", "degree"},
    {"\xC2\xBA", "degree"}, {"\xE2\x82\xA9", "won"}, {"\xE2\x82\xAC", "euro"}, {"\xE2\x84\xA2", "trademark"}};

}  // namespace

std::optional<std::string> tn_en_symbol_expand(std::string_view span) {
  std::string_view text = trim_span(span);
  // One token: a blank anywhere ends it at once (other white space fails below).
  if (text.empty() || text.find(' ') != std::string_view::npos || ascii_iequals(text, "and/or")) {
    return std::nullopt;
  }
  std::string out;
  bool symbol = false, letters = false, digits = false, lower = false;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end = i;
    if (is_ascii_letter(text[i])) {
      while (end < text.size() && is_ascii_letter(text[end])) {
        lower = lower || (text[end] >= 'a' && text[end] <= 'z');
        ++end;
      }
      add_word(out, text.substr(i, end - i));
      letters = true;
    } else if (is_ascii_digit(text[i])) {
      while (end < text.size() && is_ascii_digit(text[end])) ++end;
      add_word(out, en_digits_spoken(text.substr(i, end - i)));
      digits = true;
    } else {
      const WrittenSpoken* found = written_at(EN_SYMBOL_WORDS, text, i);
      // White space and any other character: not a symbol token.
      if (!found) return std::nullopt;
      add_word(out, found->spoken);
      symbol = true;
      end = i + found->written.size();
    }
    i = end;
  }
  if (!symbol && !(letters && digits && lower)) return std::nullopt;
  if (out == text) return std::nullopt;
  return out;
}

}  // namespace txnorm

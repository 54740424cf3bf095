#include "textnorm/src/tn/en/Date.h"

#include <algorithm>
#include <array>
#include <vector>

#include "textnorm/src/lib/RuleHelpers.h"
#include "textnorm/src/lib/Text.h"
#include "textnorm/src/tn/en/Mod.h"
#include "textnorm/src/tn/shared/TnTextHelpers.h"

namespace txnorm {
namespace {

constexpr std::array<std::string_view, 12> EN_MONTHS = {
    "january", "february", "march",     "april",   "may",      "june",
    "july",    "august",   "september", "october", "november", "december"};

struct MonthForm {
  std::string_view written;
  std::size_t month;  // 1..12
};
constexpr MonthForm kMonthForms[] = {
    {"jan", 1},  {"january", 1},  {"feb", 2},  {"february", 2}, {"mar", 3},      {"march", 3},
    {"apr", 4},  {"april", 4},    {"may", 5},  {"jun", 6},      {"june", 6},     {"jul", 7},
    {"july", 7}, {"aug", 8},      {"august", 8}, {"sep", 9},    {"sept", 9},     {"september", 9},
    {"oct", 10}, {"october", 10}, {"nov", 11}, {"november", 11}, {"dec", 12},    {"december", 12}};

constexpr std::array<std::string_view, 31> kDayOrdinals = {
    "first",         "second",         "third",         "fourth",        "fifth",
    "sixth",         "seventh",        "eighth",        "ninth",         "tenth",
    "eleventh",      "twelfth",        "thirteenth",    "fourteenth",    "fifteenth",
    "sixteenth",     "seventeenth",    "eighteenth",    "nineteenth",    "twentieth",
    "twenty first",  "twenty second",  "twenty third",  "twenty fourth", "twenty fifth",
    "twenty sixth",  "twenty seventh", "twenty eighth", "twenty ninth",  "thirtieth",
    "thirty first"};

constexpr WrittenSpoken kDecadePlurals[] = {
    {"ten", "tens"},         {"twenty", "twenties"}, {"thirty", "thirties"},   {"forty", "forties"},
    {"fifty", "fifties"},    {"sixty", "sixties"},   {"seventy", "seventies"}, {"eighty", "eighties"},
    {"ninety", "nineties"},  {"hundred", "hundreds"}, {"thousand", "thousands"}};

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string words(std::uint32_t n) { return tn_en_number_to_words(n); }

// "1980" -> the year words with the last word made plural; nothing when the
// last word has no decade plural.
std::optional<std::string> plural_of_last_word(const std::string& text) {
  std::size_t space = text.rfind(' ');
  std::string_view last = space == std::string::npos ? std::string_view(text) : std::string_view(text).substr(space + 1);
  auto plural = en_decade_plural(last);
  if (!plural) return std::nullopt;
  return text.substr(0, space == std::string::npos ? 0 : space + 1) + std::string(*plural);
}

std::optional<std::string> decade(std::string_view text) {
  if (text.size() <= 1 || text.back() != 's') return std::nullopt;
  std::string_view rest = text.substr(0, text.size() - 1);
  if (!rest.empty() && rest.front() == '\'') rest.remove_prefix(1);
  if (!en_all_digits(rest)) return std::nullopt;
  if (rest.size() == 4 && rest.back() == '0') {
    std::uint32_t value = *parse_u32(rest);
    if (value < 1000) return std::nullopt;
    return plural_of_last_word(en_year_words(value));
  }
  if (rest.size() == 2 && rest.back() == '0') {
    auto plural = en_decade_plural(words(*parse_u32(rest)));
    if (!plural) return std::nullopt;
    return std::string(*plural);
  }
  return std::nullopt;
}

std::optional<std::string> numeric_date(std::string_view text) {
  char separator = 0;
  for (char c : {'/', '-', '.'}) {
    if (std::count(text.begin(), text.end(), c) == 2) {
      separator = c;
      break;
    }
  }
  if (!separator) return std::nullopt;
  std::vector<std::string_view> fields = split_on(text, separator);
  std::string_view a = fields[0], b = fields[1], c = fields[2];
  if (auto month = en_month_name(a)) {
    auto day = en_day_number(b);
    auto year = en_short_year_words(c);
    if (!day || !year) return std::nullopt;
    return std::string(*month) + " " + en_day_ordinal(*day) + " " + *year;
  }
  if (a.size() == 4) {
    bool year_shape = en_all_digits(a) || (a.front() == '+' && en_all_digits(a.substr(1)));
    if (!year_shape) return std::nullopt;
    std::uint32_t year = *parse_u32(a);
    auto month = parse_u32(b);
    auto day = en_day_number(c);
    if (!month || *month < 1 || *month > 12 || !day) return std::nullopt;
    return std::string(EN_MONTHS[*month - 1]) + " " + en_day_ordinal(*day) + " " + en_year_words(year);
  }
  auto year = en_short_year_words(c);
  auto first = parse_u32(a);
  auto second = parse_u32(b);
  if (!year || !first || !second) return std::nullopt;
  if (*first <= 12 || *second == 0) {
    if (*first < 1 || *first > 12 || *second < 1 || *second > 31) return std::nullopt;
    return std::string(EN_MONTHS[*first - 1]) + " " + en_day_ordinal(*second) + " " + *year;
  }
  if (*first > 31 || *second > 12) return std::nullopt;
  return "the " + en_day_ordinal(*first) + " of " + std::string(EN_MONTHS[*second - 1]) + " " + *year;
}

std::optional<std::string> quarter(std::string_view text) {
  std::size_t q = text.find_first_of("Qq");
  if (q == std::string_view::npos) return std::nullopt;
  auto number = parse_u32(trim(text.substr(0, q)));
  std::string_view year = trim(text.substr(q + 1));
  if (!number || *number < 1 || *number > 4) return std::nullopt;
  if ((year.size() != 2 && year.size() != 4) || !en_all_digits(year)) return std::nullopt;
  return "the " + en_day_ordinal(*number) + " quarter of " + en_year_words(*parse_u32(year));
}

std::optional<std::string> era(std::string_view text) {
  std::size_t space = text.rfind(' ');
  if (space == std::string_view::npos) return std::nullopt;
  std::string word;
  for (char c : trim(text.substr(space + 1))) {
    if (c == '.') continue;
    word.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  if (word != "AD" && word != "BC") return std::nullopt;
  std::string_view number = trim(text.substr(0, space));
  if (!en_all_digits(number)) return std::nullopt;
  auto value = parse_u32(number);
  if (!value) return std::nullopt;
  return en_year_words(*value) + " " + word;
}

std::optional<std::string> bare_year(std::string_view text) {
  if (text.size() != 4 || !en_all_digits(text)) return std::nullopt;
  std::uint32_t year = *parse_u32(text);
  if (year < 1000 || year > 2099 || year % 100 == 0) return std::nullopt;
  return en_year_words(year);
}

}  // namespace

std::optional<std::string_view> en_month_name(std::string_view text) {
  std::string_view t = trim(text);
  while (!t.empty() && t.back() == '.') t.remove_suffix(1);
  // The month forms are ASCII, and full lower-casing maps no other character
  // onto an ASCII letter of them, so ASCII lowering decides alike.
  char lower[9];
  if (t.empty() || t.size() > sizeof lower) return std::nullopt;
  for (std::size_t i = 0; i < t.size(); ++i) {
    char c = t[i];
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
    lower[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  std::string_view word(lower, t.size());
  for (const MonthForm& form : kMonthForms) {
    if (form.written == word) return EN_MONTHS[form.month - 1];
  }
  return std::nullopt;
}

std::optional<std::uint32_t> en_day_number(std::string_view text) {
  std::string_view t = trim(text);
  for (std::string_view pair : {"st", "nd", "rd", "th"}) {
    while (ends_with(t, pair)) t.remove_suffix(2);
  }
  if (!en_all_digits(t)) return std::nullopt;
  auto value = parse_u32(t);
  if (!value || *value < 1 || *value > 31) return std::nullopt;
  return value;
}

std::string en_day_ordinal(std::uint32_t n) {
  if (n >= 1 && n <= 31) return std::string(kDayOrdinals[n - 1]);
  return words(n) + "th";
}

std::string en_year_words(std::uint32_t y) {
  if (y == 0) return "zero";
  if (y < 100) return words(y);
  std::uint32_t r = y % 100;
  if (y < 1000) {
    std::uint32_t h = y / 100;
    if (r == 0) return words(h) + " hundred";
    if (r >= 10) return words(h) + " " + words(r);
    return words(h) + " oh " + words(r);
  }
  if (r != 0) {
    if (y >= 2000 && y <= 2099 && r < 10) return "two thousand " + words(r);
    if (r >= 10) return words(y / 100) + " " + words(r);
    return words(y / 100) + " oh " + words(r);
  }
  if (y % 1000 != 0) return words(y / 100) + " hundred";
  return words(y / 1000) + " thousand";
}

std::optional<std::string> en_short_year_words(std::string_view text) {
  if (!en_all_digits(text)) return std::nullopt;
  if (text.size() == 2) {
    if (text.front() == '0') return en_digits_spoken(text);
    return words(*parse_u32(text));
  }
  if (text.size() == 4) return en_year_words(*parse_u32(text));
  return std::nullopt;
}

std::optional<std::string> en_textual_date(std::string_view text) {
  // Turning "," and "-" into blanks only adds words: more than three now is
  // more than three then.
  if (word_count_at_most(text, 3) > 3) return std::nullopt;
  std::string spaced(text);
  for (char& c : spaced) {
    if (c == ',' || c == '-') c = ' ';
  }
  std::vector<std::string_view> parts = split_white_space(spaced);
  if (parts.size() != 2 && parts.size() != 3) return std::nullopt;
  std::optional<std::string> year;
  if (parts.size() == 3) {
    std::string_view y = trim(parts[2]);
    while (!y.empty() && y.back() == '.') y.remove_suffix(1);
    if (y.size() != 4 || !en_all_digits(y)) return std::nullopt;
    year = en_year_words(*parse_u32(y));
  }
  std::string date;
  if (auto month_first = en_month_name(parts[0])) {
    auto day = en_day_number(parts[1]);
    if (!day) return std::nullopt;
    date = std::string(*month_first) + " " + en_day_ordinal(*day);
  } else {
    auto day = en_day_number(parts[0]);
    auto month = en_month_name(parts[1]);
    if (!day || !month) return std::nullopt;
    date = "the " + en_day_ordinal(*day) + " of " + std::string(*month);
  }
  // The year joins as written: after a comma when the input had one.
  if (!year) return date;
  bool comma = text.find(',') != std::string_view::npos;
  return date + (comma ? ", " : " ") + *year;
}

std::optional<std::string_view> en_decade_plural(std::string_view word) {
  for (const WrittenSpoken& row : kDecadePlurals) {
    if (row.written == word) return row.spoken;
  }
  return std::nullopt;
}

std::optional<std::string> tn_en_date_expand(std::string_view span) {
  std::string_view trimmed = trim_span(span);
  // Cheap refusals first. A date begins with a digit, "'" (decades), "+" (a
  // signed year) or a letter, and then with "the" or a month; it needs a
  // digit and spans at most five words.
  if (trimmed.empty()) return std::nullopt;
  if (is_ascii_letter(trimmed[0])) {
    std::size_t end = 0;
    while (end < trimmed.size() && end < 10 && is_ascii_letter(trimmed[end])) ++end;
    std::string_view word = trimmed.substr(0, end);
    if (!ascii_iequals(word, "the") && !en_month_name(word)) return std::nullopt;
  } else if (!is_ascii_digit(trimmed[0]) && trimmed[0] != '\'' && trimmed[0] != '+') {
    return std::nullopt;
  }
  if (word_count_at_most(trimmed, 5) > 5 || !has_ascii_digit(trimmed)) return std::nullopt;
  std::string text(trimmed);
  if (ends_with(text, " s")) text.erase(text.size() - 2, 1);
  if (auto d = decade(text)) return d;
  if (text.rfind("the ", 0) == 0) {
    auto d = en_textual_date(std::string_view(text).substr(4));
    if (d && d->rfind("the ", 0) == 0) return d;
  }
  if (auto d = en_textual_date(text)) return d;
  if (auto d = numeric_date(text)) return d;
  if (auto d = quarter(text)) return d;
  if (auto d = era(text)) return d;
  return bare_year(text);
}

}  // namespace txnorm

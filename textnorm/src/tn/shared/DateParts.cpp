#include "textnorm/src/tn/shared/DateParts.h"

#include <algorithm>

#include "textnorm/src/lib/Text.h"
#include "textnorm/src/tn/en/Mod.h"
#include "textnorm/src/tn/shared/TnTextHelpers.h"

namespace txnorm {
namespace {

constexpr std::array<std::string_view, 12> kEnglishMonths = {
    "january", "february", "march", "april", "may", "june", "july", "august", "september", "october", "november",
    "december"};

std::optional<std::uint32_t> digits_value(std::string_view text) {
  if (!en_all_digits(text)) return std::nullopt;
  return parse_u32(text);
}

}  // namespace

std::string_view tn_punctuation_trim(std::string_view text) {
  while (!text.empty() && (text.back() == '.' || text.back() == ',' || text.back() == '!' || text.back() == '?')) {
    text.remove_suffix(1);
  }
  return text;
}

std::string_view tn_strip_day_suffixes(std::string_view text) {
  for (std::string_view suffix : {"st", "nd", "rd", "th"}) text = strip_repeated_suffix(text, suffix);
  return text;
}

std::optional<std::uint32_t> tn_month_number(const std::array<std::string_view, 12>& names, std::string_view word) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (word == names[i]) return static_cast<std::uint32_t>(i + 1);
  }
  return std::nullopt;
}

std::optional<std::uint32_t> tn_four_digit_year(std::string_view token) {
  std::string_view year = tn_punctuation_trim(token);
  if (year.size() != 4) return std::nullopt;
  return digits_value(year);
}

std::optional<std::uint32_t> tn_day_of_month(std::string_view text) {
  auto day = digits_value(text);
  if (!day || *day < 1 || *day > 31) return std::nullopt;
  return day;
}

std::optional<std::uint32_t> tn_decade_year(std::string_view text) {
  if (text.size() != 5 || text.back() != 's') return std::nullopt;
  auto year = digits_value(text.substr(0, 4));
  if (!year || *year <= 999 || *year % 10 != 0) return std::nullopt;
  return year;
}

std::optional<EnglishMonthStart> tn_english_month_start(std::string_view lower) {
  for (std::size_t i = 0; i < kEnglishMonths.size(); ++i) {
    std::string_view name = kEnglishMonths[i];
    if (lower.size() <= name.size() || !lower.starts_with(name)) continue;
    if (lower[name.size()] != ' ' && lower[name.size()] != ',') continue;
    std::string_view rest = lower.substr(name.size());
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == ',')) rest.remove_prefix(1);
    return EnglishMonthStart{static_cast<std::uint32_t>(i + 1), rest};
  }
  return std::nullopt;
}

std::optional<MonthDayYear> tn_english_month_date(std::string_view lower) {
  auto start = tn_english_month_start(lower);
  if (!start || start->rest.empty()) return std::nullopt;
  std::string_view rest = start->rest;
  std::string_view day_part = rest;
  std::optional<std::string_view> year_part;
  if (std::size_t comma = rest.find(','); comma != std::string_view::npos) {
    day_part = rest.substr(0, comma);
    year_part = trim(rest.substr(comma + 1));
  } else if (std::size_t space = rest.find(' '); space != std::string_view::npos) {
    std::string_view first = rest.substr(0, space);
    std::string_view second = tn_punctuation_trim(rest.substr(space + 1));
    if (second.size() == 4 && en_all_digits(second) && en_all_digits(tn_strip_day_suffixes(first))) {
      day_part = first;
      year_part = second;
    }
  }
  auto day = tn_day_of_month(tn_strip_day_suffixes(trim(day_part)));
  if (!day) return std::nullopt;
  std::string_view year;
  if (year_part) {
    std::string_view text = tn_punctuation_trim(trim(*year_part));
    if (en_all_digits(text)) year = text;
  }
  return MonthDayYear{start->month, *day, year};
}

std::optional<std::array<std::string_view, 3>> tn_numeric_date_parts(std::string_view text, bool periods) {
  char separator;
  if (periods && std::count(text.begin(), text.end(), '.') == 2) {
    separator = '.';
  } else if (text.find('/') != std::string_view::npos) {
    separator = '/';
  } else if (std::count(text.begin(), text.end(), '-') == 2) {
    separator = '-';
  } else {
    return std::nullopt;
  }
  std::vector<std::string_view> parts = split_on(text, separator);
  if (parts.size() != 3) return std::nullopt;
  return std::array<std::string_view, 3>{parts[0], parts[1], parts[2]};
}

std::optional<std::string> tn_english_month_form(std::string_view lower, SpeakDate speak) {
  auto date = tn_english_month_date(lower);
  if (!date) return std::nullopt;
  if (date->year.empty()) return speak(date->day, date->month, std::nullopt);
  auto year = parse_u32(date->year);
  if (!year) return std::nullopt;
  return speak(date->day, date->month, *year);
}

std::optional<std::string> tn_numeric_day_first_form(std::string_view text, bool periods, SpeakDate speak) {
  auto parts = tn_numeric_date_parts(text, periods);
  if (!parts) return std::nullopt;
  auto date = tn_day_month_year(*parts);
  if (!date) return std::nullopt;
  return speak(date->day, date->month, date->year);
}

std::optional<std::uint32_t> tn_bounded_u32(std::string_view text, std::uint32_t most) {
  auto value = digits_value(text);
  if (!value || *value > most) return std::nullopt;
  return value;
}

std::optional<ClockTime> tn_colon_time(std::string_view text) {
  std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  auto hour = tn_bounded_u32(trim(text.substr(0, colon)), 23);
  auto minute = tn_bounded_u32(trim(text.substr(colon + 1)), 59);
  if (!hour || !minute) return std::nullopt;
  return ClockTime{*hour, *minute};
}

std::optional<DayMonthYear> tn_day_month_year(const std::array<std::string_view, 3>& parts) {
  auto day = tn_day_of_month(parts[0]);
  auto month = digits_value(parts[1]);
  auto year = digits_value(parts[2]);
  if (!day || !month || !year || *month < 1 || *month > 12) return std::nullopt;
  return DayMonthYear{*day, *month, *year};
}

}  // namespace txnorm

#include "textnorm/src/tn/de/Date.h"

#include <algorithm>
#include <array>

#include "textnorm/src/lib/Text.h"
#include "textnorm/src/tn/de/Mod.h"
#include "textnorm/src/tn/en/Mod.h"
#include "textnorm/src/tn/shared/TnTextHelpers.h"

namespace txnorm {
namespace {

constexpr std::array<std::string_view, 12> DE_MONTH_NAMES = {
    "januar", "februar", "maerz", "april", "mai", "juni", "juli", "august", "september", "oktober", "november",
    "dezember"};
constexpr std::array<std::string_view, 12> DE_ENGLISH_MONTHS = {
    "january", "february", "march", "april", "may", "june", "july", "august", "september", "october", "november",
    "december"};

std::string_view strip_trailing_punctuation(std::string_view text) {
  while (!text.empty() && (text.back() == '!' || text.back() == ',' || text.back() == '.' || text.back() == '?')) {
    text.remove_suffix(1);
  }
  return text;
}

std::string_view strip_day_suffixes(std::string_view text) {
  for (std::string_view suffix : {"st", "nd", "rd", "th"}) {
    while (text.ends_with(suffix)) text.remove_suffix(suffix.size());
  }
  return text;
}

std::string day_month(std::uint32_t day, std::uint32_t month) {
  return concat({tn_de_ordinal_words(day), " ", DE_MONTH_NAMES[month - 1]});
}

std::string day_month_year(std::uint32_t day, std::uint32_t month, std::uint32_t year) {
  return concat({day_month(day, month), " ", tn_de_year_words(year)});
}

std::optional<std::uint32_t> day_value(std::string_view text) {
  if (!en_all_digits(text)) return std::nullopt;
  auto day = parse_u32(text);
  if (!day || *day < 1 || *day > 31) return std::nullopt;
  return day;
}

std::optional<std::string> decade(std::string_view t) {
  if (t.size() != 5 || t.back() != 's' || !en_all_digits(t.substr(0, 4))) return std::nullopt;
  std::uint32_t year = *parse_u32(t.substr(0, 4));
  if (year <= 999 || year % 10 != 0) return std::nullopt;
  return concat({"die ", tn_de_year_words(year), "er jahre"});
}

std::optional<std::string> german_form(std::string_view lower) {
  std::vector<std::string_view> tokens = split_white_space(lower);
  if (tokens.size() < 2) return std::nullopt;
  std::string_view first = tokens[0];
  if (first.size() < 2 || first.back() != '.') return std::nullopt;
  auto day = day_value(first.substr(0, first.size() - 1));
  if (!day) return std::nullopt;
  auto month = tn_de_month_lookup(tokens);
  if (!month) return std::nullopt;
  if (tokens.size() >= 3) {
    std::string_view year = strip_trailing_punctuation(tokens[2]);
    if (year.size() == 4 && en_all_digits(year)) return day_month_year(*day, *month, *parse_u32(year));
  }
  return day_month(*day, *month);
}

// "May 1", "January 5th, 2024", "march 3rd 2024".
std::optional<std::string> english_form(std::string_view lower) {
  std::uint32_t month = 0;
  std::string_view rest;
  for (std::size_t i = 0; i < DE_ENGLISH_MONTHS.size(); ++i) {
    std::string_view name = DE_ENGLISH_MONTHS[i];
    if (lower.size() > name.size() && lower.starts_with(name) &&
        (lower[name.size()] == ' ' || lower[name.size()] == ',')) {
      month = static_cast<std::uint32_t>(i + 1);
      rest = lower.substr(name.size());
      break;
    }
  }
  if (month == 0) return std::nullopt;
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == ',')) rest.remove_prefix(1);
  if (rest.empty()) return std::nullopt;
  std::string_view day_part = rest;
  std::optional<std::string_view> year_part;
  if (std::size_t comma = rest.find(','); comma != std::string_view::npos) {
    day_part = trim(rest.substr(0, comma));
    year_part = trim(rest.substr(comma + 1));
  } else if (std::size_t space = rest.find(' '); space != std::string_view::npos) {
    std::string_view first = rest.substr(0, space);
    std::string_view second = strip_trailing_punctuation(rest.substr(space + 1));
    if (second.size() == 4 && en_all_digits(second) && en_all_digits(strip_day_suffixes(first))) {
      day_part = first;
      year_part = rest.substr(space + 1);
    }
  }
  auto day = day_value(strip_day_suffixes(trim(day_part)));
  if (!day) return std::nullopt;
  if (year_part) {
    std::string_view year_text = strip_trailing_punctuation(trim(*year_part));
    if (en_all_digits(year_text)) {
      auto year = parse_u32(year_text);
      if (!year) return std::nullopt;
      return day_month_year(*day, month, *year);
    }
  }
  return day_month(*day, month);
}

std::optional<std::string> numeric_form(std::string_view t) {
  char separator;
  if (std::count(t.begin(), t.end(), '.') == 2) {
    separator = '.';
  } else if (t.find('/') != std::string_view::npos) {
    separator = '/';
  } else if (std::count(t.begin(), t.end(), '-') == 2) {
    separator = '-';
  } else {
    return std::nullopt;
  }
  // At most three parts: what follows the second separator is one part.
  std::size_t first = t.find(separator);
  std::size_t second = t.find(separator, first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  std::uint32_t values[3];
  std::string_view parts[3] = {t.substr(0, first), t.substr(first + 1, second - first - 1), t.substr(second + 1)};
  for (int i = 0; i < 3; ++i) {
    if (!en_all_digits(parts[i])) return std::nullopt;
    auto value = parse_u32(parts[i]);
    if (!value) return std::nullopt;
    values[i] = *value;
  }
  if (values[0] < 1 || values[0] > 31 || values[1] < 1 || values[1] > 12) return std::nullopt;
  return day_month_year(values[0], values[1], values[2]);
}

}  // namespace

std::string tn_de_year_words(std::uint32_t year) { return *tn_de_number_to_words(year); }

std::optional<std::uint32_t> tn_de_month_lookup(const std::vector<std::string_view>& tokens) {
  if (tokens.size() < 2) return std::nullopt;
  for (std::size_t i = 0; i < DE_MONTH_NAMES.size(); ++i) {
    if (tokens[1] == DE_MONTH_NAMES[i]) return static_cast<std::uint32_t>(i + 1);
  }
  return std::nullopt;
}

std::optional<std::string> tn_de_date_expand(std::string_view span) {
  std::string_view t = trim_span(span);
  if (auto answer = decade(t)) return answer;
  std::string lower = lower_full(t);
  if (auto answer = german_form(lower)) return answer;
  if (auto answer = english_form(lower)) return answer;
  return numeric_form(t);
}

}  // namespace txnorm

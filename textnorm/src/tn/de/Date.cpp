#include "textnorm/src/tn/de/Date.h"

#include <algorithm>
#include <array>

#include "textnorm/src/lib/Text.h"
#include "textnorm/src/tn/de/Mod.h"
#include "textnorm/src/tn/en/Mod.h"
#include "textnorm/src/tn/shared/DateParts.h"
#include "textnorm/src/tn/shared/TnTextHelpers.h"

namespace txnorm {
namespace {

constexpr std::array<std::string_view, 12> DE_MONTH_NAMES = {
    "januar", "februar", "maerz", "april", "mai", "juni", "juli", "august", "september", "oktober", "november",
    "dezember"};
std::string day_month(std::uint32_t day, std::uint32_t month) {
  return concat({tn_de_ordinal_words(day), " ", DE_MONTH_NAMES[month - 1]});
}

std::string day_month_year(std::uint32_t day, std::uint32_t month, std::uint32_t year) {
  return concat({day_month(day, month), " ", tn_de_year_words(year)});
}

std::optional<std::string> decade(std::string_view t) {
  auto year = tn_decade_year(t);
  if (!year) return std::nullopt;
  return concat({"die ", tn_de_year_words(*year), "er jahre"});
}

std::optional<std::string> german_form(std::string_view lower) {
  std::vector<std::string_view> tokens = split_white_space(lower);
  if (tokens.size() < 2) return std::nullopt;
  std::string_view first = tokens[0];
  if (first.size() < 2 || first.back() != '.') return std::nullopt;
  auto day = tn_day_of_month(first.substr(0, first.size() - 1));
  if (!day) return std::nullopt;
  auto month = tn_de_month_lookup(tokens);
  if (!month) return std::nullopt;
  if (tokens.size() >= 3) {
    std::string_view year = tn_punctuation_trim(tokens[2]);
    if (year.size() == 4 && en_all_digits(year)) return day_month_year(*day, *month, *parse_u32(year));
  }
  return day_month(*day, *month);
}

// "May 1", "January 5th, 2024", "march 3rd 2024".
std::optional<std::string> english_form(std::string_view lower) {
  auto start = tn_english_month_start(lower);
  if (!start || start->rest.empty()) return std::nullopt;
  std::uint32_t month = start->month;
  std::string_view rest = start->rest;
  std::string_view day_part = rest;
  std::optional<std::string_view> year_part;
  if (std::size_t comma = rest.find(','); comma != std::string_view::npos) {
    day_part = trim(rest.substr(0, comma));
    year_part = trim(rest.substr(comma + 1));
  } else if (std::size_t space = rest.find(' '); space != std::string_view::npos) {
    std::string_view first = rest.substr(0, space);
    std::string_view second = tn_punctuation_trim(rest.substr(space + 1));
    if (second.size() == 4 && en_all_digits(second) && en_all_digits(tn_strip_day_suffixes(first))) {
      day_part = first;
      year_part = rest.substr(space + 1);
    }
  }
  auto day = tn_day_of_month(tn_strip_day_suffixes(trim(day_part)));
  if (!day) return std::nullopt;
  if (year_part) {
    std::string_view year_text = tn_punctuation_trim(trim(*year_part));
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
  auto date = tn_day_month_year(
      {t.substr(0, first), t.substr(first + 1, second - first - 1), t.substr(second + 1)});
  if (!date) return std::nullopt;
  return day_month_year(date->day, date->month, date->year);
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

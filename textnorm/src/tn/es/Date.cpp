#include "textnorm/src/tn/es/Date.h"

#include <algorithm>
#include <array>

#include "textnorm/src/lib/Text.h"
#include "textnorm/src/tn/en/Mod.h"
#include "textnorm/src/tn/es/Mod.h"
#include "textnorm/src/tn/shared/DateParts.h"
#include "textnorm/src/tn/shared/TnTextHelpers.h"

namespace txnorm {
namespace {

constexpr std::array<std::string_view, 12> ES_MONTHS = {"enero",      "febrero", "marzo",     "abril",
                                                        "mayo",       "junio",   "julio",     "agosto",
                                                        "septiembre", "octubre", "noviembre", "diciembre"};
std::string day_month(std::uint32_t day, std::uint32_t month) {
  return concat({tn_es_number_to_words(day), " de ", ES_MONTHS[month - 1]});
}

std::string day_month_year(std::uint32_t day, std::uint32_t month, std::uint32_t year) {
  return concat({day_month(day, month), " de ", tn_es_year_words(year)});
}

std::optional<std::string> decade(std::string_view t) {
  auto year = tn_decade_year(t);
  if (!year) return std::nullopt;
  return "los anos " + tn_es_number_to_words(*year);
}

std::optional<std::string> spanish_phrase(std::string_view lower) {
  std::vector<std::string_view> tokens = split_white_space(lower);
  if (tokens.size() < 3 || tokens[1] != "de") return std::nullopt;
  auto day = tn_day_of_month(tokens[0]);
  if (!day) return std::nullopt;
  auto month = es_find_month_row(tokens);
  if (!month) return std::nullopt;
  if (tokens.size() >= 5 && tokens[3] == "de") {
    std::string_view year = tn_punctuation_trim(tokens[4]);
    if (year.size() == 4 && en_all_digits(year)) return day_month_year(*day, *month, *parse_u32(year));
  }
  return day_month(*day, *month);
}

std::optional<std::string> english_month(std::string_view lower) {
  auto start = tn_english_month_start(lower);
  if (!start || start->rest.empty()) return std::nullopt;
  std::uint32_t month = start->month;
  std::string_view rest = start->rest;
  std::string_view day_text = rest;
  std::optional<std::string_view> year_text;
  if (std::size_t comma = rest.find(','); comma != std::string_view::npos) {
    day_text = rest.substr(0, comma);
    year_text = trim(rest.substr(comma + 1));
  } else if (std::count(rest.begin(), rest.end(), ' ') == 1) {
    std::size_t space = rest.find(' ');
    std::string_view second = tn_punctuation_trim(rest.substr(space + 1));
    if (second.size() == 4 && en_all_digits(second)) {
      day_text = rest.substr(0, space);
      year_text = second;
    }
  }
  auto day = tn_day_of_month(tn_strip_day_suffixes(trim(day_text)));
  if (!day) return std::nullopt;
  if (year_text) {
    std::string_view year = tn_punctuation_trim(trim(*year_text));
    if (en_all_digits(year)) {
      auto value = parse_u32(year);
      if (!value) return std::nullopt;
      return day_month_year(*day, month, *value);
    }
  }
  return day_month(*day, month);
}

std::optional<std::string> numeric_date(std::string_view t) {
  char separator;
  if (t.find('/') != std::string_view::npos) {
    separator = '/';
  } else if (std::count(t.begin(), t.end(), '-') == 2) {
    separator = '-';
  } else {
    return std::nullopt;
  }
  std::vector<std::string_view> parts = split_on(t, separator);
  if (parts.size() != 3) return std::nullopt;
  auto date = tn_day_month_year({parts[0], parts[1], parts[2]});
  if (!date) return std::nullopt;
  return day_month_year(date->day, date->month, date->year);
}

}  // namespace

std::string tn_es_year_words(std::uint32_t year) { return tn_es_number_to_words(year); }

std::optional<std::uint32_t> es_find_month_row(const std::vector<std::string_view>& tokens) {
  if (tokens.size() < 3) return std::nullopt;
  for (std::size_t i = 0; i < ES_MONTHS.size(); ++i) {
    if (tokens[2] == ES_MONTHS[i]) return static_cast<std::uint32_t>(i + 1);
  }
  return std::nullopt;
}

std::optional<std::string> tn_es_date_expand(std::string_view span) {
  std::string_view t = trim_span(span);
  if (t.empty()) return std::nullopt;
  if (auto answer = decade(t)) return answer;
  std::string lower = lower_full(t);
  if (auto answer = spanish_phrase(lower)) return answer;
  if (auto answer = english_month(lower)) return answer;
  return numeric_date(t);
}

}  // namespace txnorm

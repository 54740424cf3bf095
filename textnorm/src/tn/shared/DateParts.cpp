#include "textnorm/src/tn/shared/DateParts.h"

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
  for (std::string_view suffix : {"st", "nd", "rd", "th"}) {
    while (text.ends_with(suffix)) text.remove_suffix(suffix.size());
  }
  return text;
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

std::optional<DayMonthYear> tn_day_month_year(const std::array<std::string_view, 3>& parts) {
  auto day = tn_day_of_month(parts[0]);
  auto month = digits_value(parts[1]);
  auto year = digits_value(parts[2]);
  if (!day || !month || !year || *month < 1 || *month > 12) return std::nullopt;
  return DayMonthYear{*day, *month, *year};
}

}  // namespace txnorm

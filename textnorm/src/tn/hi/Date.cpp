#include "textnorm/src/tn/hi/Date.h"

#include <array>
#include <vector>

#include "textnorm/src/lib/Text.h"
#include "textnorm/src/tn/en/Mod.h"
#include "textnorm/src/tn/hi/Mod.h"
#include "textnorm/src/tn/shared/DateParts.h"
#include "textnorm/src/tn/shared/TnTextHelpers.h"

namespace txnorm {
namespace {

constexpr std::array<std::string_view, 12> HI_ENGLISH_MONTHS = {
    "january", "february", "march", "april", "may", "june", "july", "august", "september", "october", "november",
    "december"};
constexpr std::array<std::string_view, 12> HI_MONTH_NAMES = {
    "janvari", "farvari", "march", "aprail", "mai", "june", "julai", "agast", "sitambar", "aktubar", "navambar",
    "disambar"};

std::string speak(std::uint32_t day, std::uint32_t month, std::optional<std::uint32_t> year) {
  std::string out = concat({tn_hi_number_to_words(day), " ", HI_MONTH_NAMES[month - 1]});
  if (year) out = concat({out, " ", tn_hi_number_to_words(*year)});
  return out;
}

std::optional<std::string> decade(std::string_view t) {
  auto year = tn_decade_year(t);
  if (!year) return std::nullopt;
  return tn_hi_number_to_words(*year) + " ka dashak";
}

// "5 january", "21st March 2024", "5th may, 2024".
std::optional<std::string> day_first(std::string_view lower) {
  std::vector<std::string_view> tokens = split_white_space(lower);
  if (tokens.size() < 2) return std::nullopt;
  auto day = tn_day_of_month(tn_strip_day_suffixes(tokens[0]));
  if (!day) return std::nullopt;
  std::string_view name = tokens[1];
  while (name.ends_with(',')) name.remove_suffix(1);
  auto month = tn_month_number(HI_ENGLISH_MONTHS, name);
  if (!month) return std::nullopt;
  std::optional<std::uint32_t> year;
  if (tokens.size() >= 3) year = tn_four_digit_year(tokens[2]);
  return speak(*day, *month, year);
}

}  // namespace

std::optional<std::string> tn_hi_date_expand(std::string_view span) {
  std::string_view t = trim_span(span);
  if (t.empty()) return std::nullopt;
  if (auto answer = decade(t)) return answer;
  std::string lower = lower_full(t);
  if (auto answer = day_first(lower)) return answer;
  if (auto answer = tn_english_month_form(lower, &speak)) return answer;
  return tn_numeric_day_first_form(t, false, &speak);
}

}  // namespace txnorm

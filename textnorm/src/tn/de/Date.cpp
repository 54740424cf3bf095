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
std::string speak(std::uint32_t day, std::uint32_t month, std::optional<std::uint32_t> year) {
  std::string out = concat({tn_de_ordinal_words(day), " ", DE_MONTH_NAMES[month - 1]});
  if (year) out = concat({out, " ", tn_de_year_words(*year)});
  return out;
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
  std::optional<std::uint32_t> year;
  if (tokens.size() >= 3) year = tn_four_digit_year(tokens[2]);
  return speak(*day, *month, year);
}

}  // namespace

std::string tn_de_year_words(std::uint32_t year) { return *tn_de_number_to_words(year); }

std::optional<std::uint32_t> tn_de_month_lookup(const std::vector<std::string_view>& tokens) {
  if (tokens.size() < 2) return std::nullopt;
  return tn_month_number(DE_MONTH_NAMES, tokens[1]);
}

std::optional<std::string> tn_de_date_expand(std::string_view span) {
  std::string_view t = trim_span(span);
  if (auto answer = decade(t)) return answer;
  std::string lower = lower_full(t);
  if (auto answer = german_form(lower)) return answer;
  if (auto answer = tn_english_month_form(lower, &speak)) return answer;
  return tn_numeric_day_first_form(t, true, &speak);
}

}  // namespace txnorm

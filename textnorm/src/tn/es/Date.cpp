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
std::string speak(std::uint32_t day, std::uint32_t month, std::optional<std::uint32_t> year) {
  std::string out = concat({tn_es_number_to_words(day), " de ", ES_MONTHS[month - 1]});
  if (year) out = concat({out, " de ", tn_es_year_words(*year)});
  return out;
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
  std::optional<std::uint32_t> year;
  if (tokens.size() >= 5 && tokens[3] == "de") year = tn_four_digit_year(tokens[4]);
  return speak(*day, *month, year);
}

}  // namespace

std::string tn_es_year_words(std::uint32_t year) { return tn_es_number_to_words(year); }

std::optional<std::uint32_t> es_find_month_row(const std::vector<std::string_view>& tokens) {
  if (tokens.size() < 3) return std::nullopt;
  return tn_month_number(ES_MONTHS, tokens[2]);
}

std::optional<std::string> tn_es_date_expand(std::string_view span) {
  std::string_view t = trim_span(span);
  if (t.empty()) return std::nullopt;
  if (auto answer = decade(t)) return answer;
  std::string lower = lower_full(t);
  if (auto answer = spanish_phrase(lower)) return answer;
  if (auto answer = tn_english_month_form(lower, &speak)) return answer;
  return tn_numeric_day_first_form(t, false, &speak);
}

}  // namespace txnorm

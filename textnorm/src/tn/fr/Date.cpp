#include "textnorm/src/tn/fr/Date.h"

#include <array>
#include <vector>

#include "textnorm/src/lib/Text.h"
#include "textnorm/src/tn/en/Mod.h"
#include "textnorm/src/tn/fr/Mod.h"
#include "textnorm/src/tn/shared/DateParts.h"
#include "textnorm/src/tn/shared/TnTextHelpers.h"

namespace txnorm {
namespace {

// The accepted written names are their own spoken names; accented spellings
// ("février", "août") are not accepted.
constexpr std::array<std::string_view, 12> FR_MONTH_NAMES = {
    "janvier", "fevrier", "mars",      "avril",   "mai",      "juin",
    "juillet", "aout",    "septembre", "octobre", "novembre", "decembre"};

std::string speak(std::uint32_t day, std::uint32_t month, std::optional<std::uint32_t> year) {
  std::string out = concat({tn_fr_day_words(day), " ", FR_MONTH_NAMES[month - 1]});
  if (year) out = concat({out, " ", tn_fr_year_words(*year)});
  return out;
}

std::optional<std::string> decade(std::string_view t) {
  auto year = tn_decade_year(t);
  if (!year) return std::nullopt;
  return "les annees " + tn_fr_number_to_words(*year);
}

// "1er mars 2024", "2e mai", "14 juillet 1789.".
std::optional<std::string> french_order(std::string_view lower) {
  std::vector<std::string_view> words = split_white_space(lower);
  if (words.size() < 2) return std::nullopt;
  std::string_view day_text = words[0];
  for (std::string_view suffix : {"er", "eme", "e"}) day_text = strip_repeated_suffix(day_text, suffix);
  auto day = tn_day_of_month(day_text);
  if (!day) return std::nullopt;
  auto month = tn_month_number(FR_MONTH_NAMES, words[1]);
  if (!month) return std::nullopt;
  std::optional<std::uint32_t> year;
  if (words.size() >= 3) year = tn_four_digit_year(words[2]);
  return speak(*day, *month, year);
}

}  // namespace

std::string tn_fr_day_words(std::uint32_t day) { return day == 1 ? "premier" : tn_fr_number_to_words(day); }

std::optional<std::string> tn_fr_date_expand(std::string_view span) {
  std::string_view t = trim_span(span);
  if (t.empty()) return std::nullopt;
  if (auto answer = decade(t)) return answer;
  std::string lower = lower_full(t);
  if (auto answer = french_order(lower)) return answer;
  if (auto answer = tn_english_month_form(lower, &speak)) return answer;
  return tn_numeric_day_first_form(t, false, &speak);
}

}  // namespace txnorm

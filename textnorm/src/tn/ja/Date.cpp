#include "textnorm/src/tn/ja/Date.h"

#include <array>

#include "textnorm/src/lib/Text.h"
#include "textnorm/src/tn/en/Mod.h"
#include "textnorm/src/tn/ja/Mod.h"
#include "textnorm/src/tn/shared/DateParts.h"
#include "textnorm/src/tn/shared/TnTextHelpers.h"

namespace txnorm {
namespace {

constexpr std::string_view kYear = "\xE5\xB9\xB4";   // 年
constexpr std::string_view kMonth = "\xE6\x9C\x88";  // 月
constexpr std::string_view kDay = "\xE6\x97\xA5";    // 日

// The days of a month with a reading of their own (index = day; empty: the
// regular "{} nichi").
constexpr std::array<std::string_view, 25> JA_DAY_WORDS = {
    "",   "tsuitachi", "futsuka", "mikka", "yokka", "itsuka", "muika", "nanoka", "youka",
    "kokonoka", "tooka", "", "", "", "juu yokka", "", "", "", "", "", "hatsuka", "", "", "", "ni juu yokka"};

std::string speak(std::uint32_t day, std::uint32_t month, std::optional<std::uint32_t> year) {
  std::string month_day = concat({tn_ja_month_words(month), " ", tn_ja_day_words(day)});
  if (!year) return month_day;
  return concat({tn_ja_number_to_words(*year), " nen ", month_day});
}

std::optional<std::string> decade(std::string_view t) {
  auto year = tn_decade_year(t);
  if (!year) return std::nullopt;
  return tn_ja_number_to_words(*year) + " nen dai";
}

// All ASCII digits within 32 bits, between `low` and `high`.
std::optional<std::uint32_t> in_range(std::string_view text, std::uint32_t low, std::uint32_t high) {
  auto value = tn_bounded_u32(text, high);
  if (!value || *value < low) return std::nullopt;
  return value;
}

// "2024年3月15日", "2024年3月15日(金)", "2024年3月15".
std::optional<std::string> kanji_form(std::string_view t) {
  std::size_t year_at = t.find(kYear);
  if (year_at == std::string_view::npos) return std::nullopt;
  auto year = in_range(t.substr(0, year_at), 0, 0xFFFFFFFFu);
  if (!year) return std::nullopt;
  std::string_view rest = t.substr(year_at + kYear.size());
  std::size_t month_at = rest.find(kMonth);
  if (month_at == std::string_view::npos) return std::nullopt;
  auto month = in_range(rest.substr(0, month_at), 1, 12);
  if (!month) return std::nullopt;
  rest = rest.substr(month_at + kMonth.size());
  std::size_t day_at = rest.find(kDay);
  auto day = in_range(day_at == std::string_view::npos ? trim(rest) : rest.substr(0, day_at), 1, 31);
  if (!day) return std::nullopt;
  return speak(*day, *month, year);
}

// "2024/03/15", "2024-3-15": year first, and a year of at least 32.
std::optional<std::string> numeric_form(std::string_view t) {
  auto parts = tn_numeric_date_parts(t, false);
  if (!parts) return std::nullopt;
  auto date = tn_day_month_year({(*parts)[2], (*parts)[1], (*parts)[0]});
  if (!date || date->year < 32) return std::nullopt;
  return speak(date->day, date->month, date->year);
}

}  // namespace

std::string tn_ja_day_words(std::uint32_t day) {
  if (day < JA_DAY_WORDS.size() && !JA_DAY_WORDS[day].empty()) return std::string(JA_DAY_WORDS[day]);
  return tn_ja_number_to_words(day) + " nichi";
}

std::string tn_ja_month_words(std::uint32_t month) { return tn_ja_number_to_words(month) + " gatsu"; }

std::optional<std::string> tn_ja_date_expand(std::string_view span) {
  std::string_view t = trim_span(span);
  if (t.empty()) return std::nullopt;
  if (auto answer = decade(t)) return answer;
  if (auto answer = kanji_form(t)) return answer;
  if (auto answer = tn_english_month_form(lower_full(t), &speak)) return answer;
  return numeric_form(t);
}

}  // namespace txnorm

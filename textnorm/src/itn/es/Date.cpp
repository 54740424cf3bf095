#include "textnorm/src/itn/es/Date.h"

#include <utility>

#include "textnorm/src/itn/es/Cardinal.h"
#include "textnorm/src/itn/es/EsText.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

using es::Int128;

constexpr std::pair<int, std::string_view> kRomanSteps[] = {
    {1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
    {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"},
};

// Weekday names that may open a day phrase; "el " is handled before them.
constexpr std::string_view kWeekdays[] = {
    "lunes", "martes", "miércoles", "jueves", "viernes", "sábado", "domingo",
};

std::string roman(int value) {
  std::string out;
  for (const auto& [step, numeral] : kRomanSteps) {
    while (value >= step) {
      out += numeral;
      value -= step;
    }
  }
  return ascii_lower(out);
}

std::optional<std::string> century(std::string_view text) {
  if (text.size() < 6 || !text.starts_with("siglo ")) return std::nullopt;
  auto value = itn_es_number_words(text.substr(6));
  if (!value || *value < 1 || *value > 3999) return std::nullopt;
  return es::concat({"siglo ", roman(static_cast<int>(*value))});
}

std::optional<std::string> before_christ(std::string_view text) {
  static constexpr std::string_view kEnding = " antes de cristo";
  if (text.size() < 16 || !text.ends_with(kEnding)) return std::nullopt;
  auto value = itn_es_number_words(trim(es::drop_suffix(text, kEnding)));
  if (!value) return std::nullopt;
  return es::to_decimal(*value) + " a. c.";
}

// `text` is the prepared `span`; the month keeps its spoken spelling.
std::optional<std::string> full_date(std::string_view span, std::string_view text) {
  for (std::string_view month : ITN_ES_MONTHS()) {
    if (!es::contains(text, month)) continue;
    std::size_t at = es::find_joined(text, " de ", month, " de ");
    if (at == std::string_view::npos) continue;
    std::string_view marker = text.substr(at, month.size() + 8);
    auto day = itn_es_date_day_value(text.substr(0, at));
    auto year = itn_es_number_words(text.substr(at + marker.size()));
    if (!day || !year) return std::nullopt;
    return es::concat({es::to_decimal(*day), " de ", es::spoken_form(span, marker.substr(4, month.size())), " de ",
                    es::to_decimal(*year)});
  }
  return std::nullopt;
}

std::optional<std::string> day_and_month(std::string_view span, std::string_view text) {
  for (std::string_view month : ITN_ES_MONTHS()) {
    if (!es::ends_with(text, month)) continue;
    std::string ending = es::concat({" de ", month});
    if (!text.ends_with(ending)) continue;
    std::string_view day_phrase = trim(es::drop_suffix(text, ending));
    std::optional<std::string_view> prefix;
    if (day_phrase.starts_with("el ")) {
      prefix = "el";
      day_phrase = trim(day_phrase.substr(3));
    } else {
      for (std::string_view weekday : kWeekdays) {
        if (day_phrase.starts_with(weekday)) {
          prefix = weekday;
          day_phrase = trim(day_phrase.substr(weekday.size()));
          break;
        }
      }
    }
    auto day = itn_es_date_day_value(day_phrase);
    if (!day) return std::nullopt;
    std::string out;
    if (prefix) {
      out += *prefix;
      out += ' ';
    }
    return out + es::to_decimal(*day) + " de " + es::spoken_form(span, text.substr(text.size() - month.size()));
  }
  return std::nullopt;
}

}  // namespace

const std::array<std::string_view, 12>& ITN_ES_MONTHS() {
  static constexpr std::array<std::string_view, 12> kMonths = {
      "enero", "febrero", "marzo",      "abril",   "mayo",      "junio",
      "julio", "agosto",  "septiembre", "octubre", "noviembre", "diciembre",
  };
  return kMonths;
}

std::optional<__int128> itn_es_date_day_value(std::string_view text) {
  std::string_view t = trim(text);
  if (t == "un" || t == "uno" || t == "una" || t == "primer" || t == "primero") return 1;
  return itn_es_number_words(t);
}

std::optional<std::string> itn_es_date_tag(std::string_view span) {
  const std::string& lowered = es::prepare(span);
  std::string_view text = lowered;
  if (auto c = century(text)) return c;
  if (auto b = before_christ(text)) return b;
  if (!es::contains(text, " de ")) return std::nullopt;
  if (auto f = full_date(span, text)) return f;
  return day_and_month(span, text);
}

}  // namespace txnorm

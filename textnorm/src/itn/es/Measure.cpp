#include "textnorm/src/itn/es/Measure.h"

#include "textnorm/src/itn/es/Cardinal.h"
#include "textnorm/src/itn/es/Decimal.h"
#include "textnorm/src/itn/es/EsText.h"
#include "textnorm/src/itn/es/Fraction.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

std::optional<std::string> digits_of(std::string_view text) {
  auto value = itn_es_number_words(text);
  if (!value) return std::nullopt;
  return es::to_decimal(*value);
}

std::optional<std::string> arithmetic(std::string_view text) {
  static constexpr std::string_view kEquals = " es igual a ";
  std::size_t at = text.find(kEquals);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view left = trim(text.substr(0, at));
  std::string_view right = text.substr(at + kEquals.size());
  if (es::contains(right, kEquals)) return std::nullopt;
  right = trim(right);
  auto result = digits_of(right);
  for (auto [spoken, written] : {std::pair<std::string_view, std::string_view>{" más ", " + "},
                                 std::pair<std::string_view, std::string_view>{" menos ", " - "}}) {
    std::size_t op = left.find(spoken);
    if (op == std::string_view::npos) continue;
    auto x = digits_of(left.substr(0, op));
    auto y = digits_of(left.substr(op + spoken.size()));
    if (x && y && result) return *x + std::string(written) + *y + " = " + *result;
  }
  return std::nullopt;
}

// Splits "menos " off the front: the sign and the rest.
std::pair<std::string, std::string_view> signed_text(std::string_view text) {
  if (text.starts_with("menos ")) return {"-", text.substr(6)};
  return {"", text};
}

// The trimmed text before " y medio" or " y media" at the end of `text`.
std::optional<std::string_view> before_half(std::string_view text) {
  for (std::string_view half : {" y medio", " y media"}) {
    if (text.ends_with(half)) return trim(es::drop_suffix(text, half));
  }
  return std::nullopt;
}

std::optional<std::string> halves(std::string_view whole_text) {
  auto [sign, text] = signed_text(whole_text);
  // "<number> <name> y medio": the text before the half ends with the name.
  std::optional<std::string_view> head;
  if (before_half(text)) head = text.substr(0, text.size() - 8);  // both halves are 8 bytes
  for (const EsMeasureUnit& unit : ITN_ES_MEASURE_UNITS()) {
    for (std::string_view name : unit.names) {
      std::optional<std::string_view> number;
      if (head && head->size() > name.size() && es::ends_with(*head, name) &&
          (*head)[head->size() - name.size() - 1] == ' ') {
        number = trim(head->substr(0, head->size() - name.size() - 1));
      }
      // "<number> y medio <name>".
      if (!number && es::ends_with(text, name)) number = before_half(trim(es::drop_suffix(text, name)));
      if (!number) continue;
      auto digits = digits_of(*number);
      if (!digits) return std::nullopt;
      return sign + *digits + " 1/2 " + std::string(unit.symbol);
    }
  }
  return std::nullopt;
}

std::optional<std::string> fractions(std::string_view text) {
  for (const EsMeasureUnit& unit : ITN_ES_MEASURE_UNITS()) {
    for (std::string_view name : unit.names) {
      // Ends with " de " + name.
      if (!es::ends_with(text, name)) continue;
      std::string_view head = es::drop_suffix(text, name);
      if (!head.ends_with(" de ")) continue;
      if (auto fraction = itn_es_fraction_tag(trim(es::drop_suffix(head, " de ")))) {
        return *fraction + " " + std::string(unit.symbol);
      }
    }
  }
  return std::nullopt;
}

// True when some unit name ends the text, or the text ends with a half: every
// form but the arithmetic one needs that. Every name is at least four bytes
// long, so the last four bytes of the text pick the candidates.
bool may_hold_unit(std::string_view text) {
  if (text.ends_with(" y medio") || text.ends_with(" y media")) return true;
  static const std::vector<std::string_view> kTails = [] {
    std::vector<std::string_view> tails;
    for (const EsMeasureUnit& unit : ITN_ES_MEASURE_UNITS()) {
      for (std::string_view name : unit.names) tails.push_back(name.substr(name.size() - 4));
    }
    return tails;
  }();
  if (text.size() < 4) return false;
  std::string_view tail = text.substr(text.size() - 4);
  for (std::string_view t : kTails) {
    if (t == tail) return true;
  }
  return false;
}

std::optional<std::string> decimals(std::string_view text) {
  if (!es::contains(text, " coma ")) return std::nullopt;
  for (const EsMeasureUnit& unit : ITN_ES_MEASURE_UNITS()) {
    for (std::string_view name : unit.names) {
      if (!es::ends_with(text, name)) continue;
      if (auto decimal = itn_es_decimal_tag(trim(es::drop_suffix(text, name)))) {
        return *decimal + " " + std::string(unit.symbol);
      }
    }
  }
  return std::nullopt;
}

// Nothing when no unit ends the text; an empty answer when a unit does but
// its number cannot be read (the tagger then stops).
std::optional<std::optional<std::string>> plain(std::string_view whole_text) {
  auto [sign, text] = signed_text(whole_text);
  for (const EsMeasureUnit& unit : ITN_ES_MEASURE_UNITS()) {
    for (std::string_view name : unit.names) {
      if (!es::ends_with(text, name)) continue;
      std::string_view number = trim(es::drop_suffix(text, name));
      if (number.empty()) continue;
      std::string digits;
      if (number == "un" || number == "una") {
        digits = "1";
      } else if (auto value = digits_of(number)) {
        digits = *value;
      } else {
        return std::optional<std::string>{};
      }
      return sign + digits + " " + std::string(unit.symbol);
    }
  }
  return std::nullopt;
}

}  // namespace

const std::vector<EsMeasureUnit>& ITN_ES_MEASURE_UNITS() {
  static const std::vector<EsMeasureUnit> units = {
      {{"kilómetros por hora", "kilómetro por hora"}, "kph"},
      {{"millas por hora", "milla por hora"}, "mph"},
      {{"metros por hora", "metro por hora"}, "m/h"},
      {{"metros cúbicos", "metro cúbico"}, "m³"},
      {{"kilómetros", "kilómetro"}, "km"},
      {{"centímetros", "centímetro"}, "cm"},
      {{"milímetros", "milímetro"}, "mm"},
      {{"metros", "metro"}, "m"},
      {{"kilogramos", "kilogramo", "kilos", "kilo"}, "kg"},
      {{"gramos", "gramo"}, "g"},
      {{"mililitros", "mililitro"}, "ml"},
      {{"litros", "litro"}, "l"},
      {{"horas", "hora"}, "h"},
      {{"segundos", "segundo"}, "s"},
      {{"minutos", "minuto"}, "min"},
      {{"grados farenheit", "grado farenheit"}, "° F"},
      {{"grados celsius", "grado celsius"}, "° C"},
      {{"grados", "grado"}, "°"},
      {{"por ciento", "porciento"}, "%"},
      {{"millas", "milla"}, "mi"},
  };
  return units;
}

std::optional<std::string> itn_es_measure_tag(std::string_view span) {
  const std::string& prepared = es::prepare(span);
  bool arithmetic_form = es::contains(prepared, " es igual a ");
  if (!arithmetic_form && !may_hold_unit(prepared)) return std::nullopt;
  // The fraction and decimal taggers prepare spans of their own: keep a copy.
  std::string lowered = prepared;
  std::string_view text = lowered;
  if (arithmetic_form) {
    if (auto a = arithmetic(text)) return a;
  }
  if (!may_hold_unit(text)) return std::nullopt;
  if (auto h = halves(text)) return h;
  if (auto f = fractions(text)) return f;
  if (auto d = decimals(text)) return d;
  if (auto p = plain(text)) return *p;
  return std::nullopt;
}

}  // namespace txnorm

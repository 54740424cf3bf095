#include "textnorm/src/tn/es/Mod.h"

#include <array>

#include "textnorm/src/lib/RuleHelpers.h"
#include "textnorm/src/lib/Text.h"
#include "textnorm/src/tn/en/Mod.h"
#include "textnorm/src/tn/es/Tables.h"
#include "textnorm/src/tn/shared/DateParts.h"
#include "textnorm/src/tn/shared/DigitWords.h"
#include "textnorm/src/tn/shared/TnFamilies.h"
#include "textnorm/src/tn/shared/TnTextHelpers.h"

namespace txnorm {
namespace {

constexpr std::array<std::string_view, 30> ES_ONES = {
    "cero",       "uno",         "dos",        "tres",        "cuatro",       "cinco",
    "seis",       "siete",       "ocho",       "nueve",       "diez",         "once",
    "doce",       "trece",       "catorce",    "quince",      "dieciseis",    "diecisiete",
    "dieciocho",  "diecinueve",  "veinte",     "veintiuno",   "veintidos",    "veintitres",
    "veinticuatro", "veinticinco", "veintiseis", "veintisiete", "veintiocho", "veintinueve"};
constexpr std::array<std::string_view, 7> ES_TENS = {"treinta", "cuarenta", "cincuenta", "sesenta",
                                                     "setenta", "ochenta",  "noventa"};
constexpr std::array<std::string_view, 9> ES_HUNDREDS = {"ciento",       "doscientos", "trescientos",
                                                         "cuatrocientos", "quinientos", "seiscientos",
                                                         "setecientos",  "ochocientos", "novecientos"};

struct Scale {
  std::uint64_t value;
  std::string_view singular, plural;
};
constexpr Scale ES_SCALES[] = {{1000000000000ull, "billon", "billones"}, {1000000ull, "millon", "millones"}};

struct Ordinal {
  std::string_view masculine, feminine;
};
constexpr std::array<Ordinal, 20> ES_ORDINALS = {{
    {"primero", "primera"},         {"segundo", "segunda"},         {"tercero", "tercera"},
    {"cuarto", "cuarta"},           {"quinto", "quinta"},           {"sexto", "sexta"},
    {"septimo", "septima"},         {"octavo", "octava"},           {"noveno", "novena"},
    {"decimo", "decima"},           {"undecimo", "undecima"},       {"duodecimo", "duodecima"},
    {"decimotercero", "decimotercera"}, {"decimocuarto", "decimocuarta"}, {"decimoquinto", "decimoquinta"},
    {"decimosexto", "decimosexta"}, {"decimoseptimo", "decimoseptima"}, {"decimoctavo", "decimoctava"},
    {"decimonoveno", "decimonovena"}, {"vigesimo", "vigesima"},
}};

// Digits only, then one of these endings; the flag is the feminine form.
struct Ending {
  std::string_view text;
  bool feminine;
};
constexpr Ending ES_ORDINAL_ENDINGS[] = {{".a", true},  {".as", true}, {".o", false}, {".os", false},
                                         {".er", false}, {"er", false}, {"os", false}, {"as", true},
                                         {"a", true},   {"o", false}};

}  // namespace

std::string tn_es_below_thousand(std::uint32_t n) {
  n %= 1000;
  if (n == 100) return "cien";
  std::string out;
  if (n >= 100) {
    out = ES_HUNDREDS[n / 100 - 1];
    if (n % 100 == 0) return out;
    out += ' ';
  }
  std::uint32_t r = n % 100;
  if (r == 0) return out;
  if (r < 30) return out + std::string(ES_ONES[r]);
  if (r % 10 == 0) return out + std::string(ES_TENS[r / 10 - 3]);
  return concat({out, ES_TENS[r / 10 - 3], " y ", ES_ONES[r % 10]});
}

std::string tn_es_positive_to_words(std::uint64_t n) {
  std::string out;
  auto add = [&out](std::string_view part) {
    if (!out.empty()) out += ' ';
    out += part;
  };
  for (const Scale& scale : ES_SCALES) {
    if (n < scale.value) continue;
    std::uint64_t q = n / scale.value;
    n %= scale.value;
    // A quotient of a thousand or more is read whole: 10^9 is "mil millones".
    add(q == 1 ? concat({"un ", scale.singular}) : concat({tn_es_positive_to_words(q), " ", scale.plural}));
  }
  if (n >= 1000) {
    auto q = static_cast<std::uint32_t>(n / 1000);
    n %= 1000;
    add(q == 1 ? std::string("mil") : tn_es_below_thousand(q) + " mil");
  }
  if (n != 0) add(tn_es_below_thousand(static_cast<std::uint32_t>(n)));
  return out;
}

std::string tn_es_number_to_words(std::int64_t n) {
  if (n == 0) return "cero";
  // Unsigned negation: the most negative value has no signed magnitude.
  if (n < 0) return "menos " + tn_es_positive_to_words(~static_cast<std::uint64_t>(n) + 1);
  return tn_es_positive_to_words(static_cast<std::uint64_t>(n));
}

std::string tn_es_shorten_uno(std::string_view words) {
  if (words == "uno") return "un";
  if (words.ends_with(" uno")) return concat({words.substr(0, words.size() - 4), " un"});
  if (words.ends_with("iuno")) return concat({words.substr(0, words.size() - 3), "un"});
  return std::string(words);
}

std::optional<std::string> tn_es_whitelist_expand(std::string_view span) {
  const auto& table = TN_ES_WHITELIST();
  auto it = table.find(trim_span(span));
  if (it == table.end()) return std::nullopt;
  return it->second;
}

std::string tn_es_time_words(std::uint32_t hour, std::uint32_t minute) {
  if (hour == 0 && minute == 0) return "medianoche";
  if (hour == 12 && minute == 0) return "mediodia";
  if (minute == 0) return tn_es_number_to_words(hour) + " en punto";
  return concat({tn_es_number_to_words(hour), " ", tn_es_number_to_words(minute)});
}

std::optional<std::string> tn_es_time_expand(std::string_view span) {
  auto clock = tn_colon_time(trim_span(span));
  if (!clock) return std::nullopt;
  return tn_es_time_words(clock->hour, clock->minute);
}

std::optional<std::string> tn_es_ordinal_expand(std::string_view span) {
  std::string_view t = trim_span(span);
  for (const Ending& ending : ES_ORDINAL_ENDINGS) {
    if (!t.ends_with(ending.text)) continue;
    std::string_view digits = t.substr(0, t.size() - ending.text.size());
    if (!en_all_digits(digits)) return std::nullopt;
    auto value = en_parse_digits_i64(digits);
    if (!value || *value <= 0) return std::nullopt;
    if (*value <= 20) {
      const Ordinal& words = ES_ORDINALS[*value - 1];
      return std::string(ending.feminine ? words.feminine : words.masculine);
    }
    return tn_es_number_to_words(*value);
  }
  return std::nullopt;
}

std::optional<std::string> tn_es_decimal_expand(std::string_view span) {
  std::string_view t = trim_span(span);
  if (t.empty()) return std::nullopt;
  std::string_view number = t, scale;
  if (auto scaled = tn_split_scale(t, ES_SCALE_WORDS)) {
    number = scaled->number;
    scale = scaled->word;
  }
  char separator = number.find('.') != std::string_view::npos   ? '.'
                   : number.find(',') != std::string_view::npos ? ','
                                                                : '\0';
  if (separator == '\0') return std::nullopt;
  // One separator only: "1.000.000" is no decimal.
  if (number.find(separator, number.find(separator) + 1) != std::string_view::npos) return std::nullopt;
  auto parts = tn_decimal_number(number, separator);
  if (!parts) return std::nullopt;
  std::string out = concat({parts->negative ? "menos " : "", tn_es_number_to_words(parts->whole), " coma ",
                            es_digits_spoken(parts->fraction)});
  if (!scale.empty()) out = concat({out, " ", scale});
  return out;
}

std::optional<std::string> tn_es_cardinal_expand(std::string_view span) {
  std::string_view t = trim_span(span);
  if (t.empty()) return std::nullopt;
  bool negative = t.front() == '-';
  if (negative) t.remove_prefix(1);
  auto digits = tn_grouped_digits(t, U" ,.\u00A0");
  if (!digits) return std::nullopt;
  auto value = en_parse_digits_i64(*digits);
  if (!value) return std::nullopt;
  std::string words = tn_es_number_to_words(*value);
  return negative ? "menos " + words : words;
}

}  // namespace txnorm

#include "textnorm/src/itn/es/Fraction.h"

#include <array>
#include <unordered_map>

#include "textnorm/src/itn/es/Cardinal.h"
#include "textnorm/src/itn/es/EsText.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

struct Denominator {
  std::string_view word;
  int value;
};

// Fixed denominator words; feminine forms only for medio, cuarto and quinto.
constexpr std::array<Denominator, 52> kDenominators = {{
    {"medio", 2},          {"media", 2},           {"medios", 2},         {"medias", 2},
    {"tercio", 3},         {"tercios", 3},
    {"cuarto", 4},         {"cuarta", 4},          {"cuartos", 4},        {"cuartas", 4},
    {"quinto", 5},         {"quinta", 5},          {"quintos", 5},        {"quintas", 5},
    {"sexto", 6},          {"sextos", 6},
    {"séptimo", 7},        {"séptimos", 7},
    {"octavo", 8},         {"octavos", 8},
    {"noveno", 9},         {"novenos", 9},
    {"décimo", 10},        {"décimos", 10},
    {"onceavo", 11},       {"onceavos", 11},
    {"doceavo", 12},       {"doceavos", 12},
    {"treceavo", 13},      {"treceavos", 13},
    {"catorceavo", 14},    {"catorceavos", 14},
    {"quinceavo", 15},     {"quinceavos", 15},
    {"dieciseisavo", 16},  {"dieciseisavos", 16},
    {"diecisieteavo", 17}, {"diecisieteavos", 17},
    {"dieciochoavo", 18},  {"dieciochoavos", 18},
    {"diecinueveavo", 19}, {"diecinueveavos", 19},
    {"veinteavo", 20},     {"veinteavos", 20},     {"vigésimo", 20},      {"vigésimos", 20},
    {"treintavo", 30},     {"treintavos", 30},
    {"cuarentavo", 40},    {"cuarentavos", 40},
    {"cincuentavo", 50},   {"cincuentavos", 50},
}};

// Phrases returned unchanged.
constexpr std::array<std::string_view, 7> kKeptPhrases = {
    "medio", "media", "un medio", "una media", "un tercio", "un cuarto", "una cuarta",
};

std::optional<int> stem_value(std::string_view stem) {
  if (stem == "treintaiun" || stem == "treintaun") return 31;
  if (stem == "cuarentiun") return 41;
  if (stem == "cientoun") return 101;
  if (stem.starts_with("ciento") && stem.size() > 6) {
    if (auto d = itn_es_fraction_digit_value(stem.substr(6))) return 100 + *d;
    return std::nullopt;
  }
  if (stem.starts_with("cien") && stem.size() > 4) {
    if (auto d = itn_es_fraction_digit_value(stem.substr(4))) return 100 + *d;
  }
  return std::nullopt;
}

}  // namespace

std::optional<int> itn_es_fraction_digit_value(std::string_view word) {
  auto digit = itn_es_digit_word_value(word);
  if (digit && *digit > 0) return digit;
  return std::nullopt;
}

std::optional<int> itn_es_fraction_denominator(std::string_view word) {
  // Built once from the fixed words; looked up by the exact word.
  static const std::unordered_map<std::string_view, int> kByWord = [] {
    std::unordered_map<std::string_view, int> map;
    for (const Denominator& d : kDenominators) map.emplace(d.word, d.value);
    return map;
  }();
  if (auto hit = kByWord.find(word); hit != kByWord.end()) return hit->second;
  for (std::string_view ending : {"avos", "avo", "avas", "ava"}) {
    if (word.ends_with(ending)) return stem_value(es::drop_suffix(word, ending));
  }
  return std::nullopt;
}

std::optional<std::string> itn_es_fraction_parse(std::string_view text) {
  std::vector<std::string_view> words = split_white_space(text);
  if (words.size() < 2) return std::nullopt;
  auto denominator = itn_es_fraction_denominator(words.back());
  if (!denominator) return std::nullopt;
  std::string numerator_text = es::join_words(words, 0, words.size() - 1);
  std::optional<__int128> numerator;
  if (numerator_text == "un" || numerator_text == "uno" || numerator_text == "una") {
    numerator = 1;
  } else {
    numerator = itn_es_number_words(numerator_text);
  }
  if (!numerator) return std::nullopt;
  return es::to_decimal(*numerator) + "/" + std::to_string(*denominator);
}

std::optional<std::string> itn_es_fraction_tag(std::string_view span) {
  const std::string& lowered = es::prepare(span);
  std::string_view text = lowered;
  for (std::string_view kept : kKeptPhrases) {
    if (text == kept) return lowered;
  }
  // Both forms end with a denominator word and open with number words (or "menos").
  if (!itn_es_fraction_denominator(es::last_word(text))) return std::nullopt;
  if (std::string_view first = es::first_word(text);
      first != "menos" && !es::is_number_word(first)) {
    return std::nullopt;
  }
  std::string sign;
  if (text.size() >= 6 && text.starts_with("menos ")) {
    text.remove_prefix(6);
    sign = "-";
  }
  if (std::size_t at = text.find(" y "); at != std::string_view::npos) {
    std::string_view after = trim(text.substr(at + 3));
    auto fraction = itn_es_fraction_parse(after);
    // A lone half after "y" ("dos y medio") is a half, not the numerator of a
    // fraction in halves (which would read 2/2).
    if (!fraction && (after == "medio" || after == "media")) fraction = "1/2";
    auto whole = itn_es_number_words(text.substr(0, at));
    if (fraction && whole) return sign + es::to_decimal(*whole) + " " + *fraction;
  }
  if (auto fraction = itn_es_fraction_parse(text)) return sign + *fraction;
  return std::nullopt;
}

}  // namespace txnorm

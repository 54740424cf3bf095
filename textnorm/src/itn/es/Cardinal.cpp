#include "textnorm/src/itn/es/Cardinal.h"

#include <algorithm>
#include <array>

#include "textnorm/src/itn/es/EsText.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

using es::Int128;

// The compound scale tokens the parser forms before splitting into words,
// in the order they are formed.
struct Compound {
  std::string_view spoken;
  std::string_view token;
};
constexpr std::array<Compound, 3> kCompounds = {{
    {"mil trillones", "MIL_TRILLONES"},
    {"mil billones", "MIL_BILLONES"},
    {"mil millones", "MIL_MILLONES"},
}};

std::optional<Int128> compound_value(std::string_view word) {
  constexpr Int128 kThousand = 1000;
  constexpr Int128 kMillion = 1000000;
  if (word == "MIL_MILLONES") return kThousand * kMillion;
  if (word == "MIL_BILLONES") return kThousand * kMillion * kMillion;
  if (word == "MIL_TRILLONES") return kThousand * kMillion * kMillion * kMillion;
  return std::nullopt;
}

// The 61 words of which at least one must stand in a multi-word cardinal.
bool is_cardinal_word(std::string_view word) {
  if (word == "y" || word == "menos" || word == "entre") return true;
  if (ITN_ES_HUNDREDS().count(word) || ITN_ES_SCALES().count(word) || ITN_ES_TENS().count(word)) return true;
  auto unit = ITN_ES_UNITS().find(word);
  return unit != ITN_ES_UNITS().end() && unit->second >= 10;
}

bool is_kept_digit_word(std::string_view word) {
  const auto& kept = ITN_ES_KEPT_DIGIT_WORDS();
  return std::find(kept.begin(), kept.end(), word) != kept.end();
}

bool add(Int128& into, Int128 value) { return !__builtin_add_overflow(into, value, &into); }
bool mul(Int128& into, Int128 value) { return !__builtin_mul_overflow(into, value, &into); }

std::optional<std::string> parsed_digits(std::string_view text) {
  auto value = itn_es_number_words(text);
  if (!value) return std::nullopt;
  return es::to_decimal(*value);
}

}  // namespace

// A word of one of the four number tables; one lookup in their union, built once.
bool es::is_number_word(std::string_view word) {
  static const es::WordMap<bool> kAll = [] {
    es::WordMap<bool> all;
    for (const auto& [w, v] : ITN_ES_UNITS()) all.emplace(w, true);
    for (const auto& [w, v] : ITN_ES_TENS()) all.emplace(w, true);
    for (const auto& [w, v] : ITN_ES_HUNDREDS()) all.emplace(w, true);
    for (const auto& [w, v] : ITN_ES_SCALES()) all.emplace(w, true);
    return all;
  }();
  return kAll.find(word) != kAll.end();
}

std::optional<__int128> itn_es_number_words(std::string_view text) {
  std::string_view trimmed = trim(text);
  if (trimmed.empty()) return std::nullopt;
  // Every word must be a number word or "y"; the compound tokens start with
  // "mil". A first word that is no number word fails before any copy is made.
  // A "y" at either end joins the number to a neighbouring word, not to
  // another number: reading it as part of the number would drop it from the
  // written text ("tengo diez libros y tres" must not lose its "y").
  if (!es::is_number_word(es::first_word(trimmed)) || es::last_word(trimmed) == "y") return std::nullopt;
  std::string joined(trimmed);
  for (const Compound& c : kCompounds) {
    if (es::contains(joined, c.spoken)) joined = replace_all(joined, c.spoken, c.token);
  }
  std::vector<std::string_view> words = split_white_space(joined);
  words.erase(std::remove(words.begin(), words.end(), std::string_view("y")), words.end());
  if (words.empty()) return std::nullopt;

  Int128 total = 0;
  Int128 group = 0;
  for (std::string_view word : words) {
    Int128 multiplier = group != 0 ? group : 1;
    if (auto compound = compound_value(word)) {
      if (!mul(multiplier, *compound) || !add(total, multiplier)) return std::nullopt;
      group = 0;
      continue;
    }
    if (auto scale = ITN_ES_SCALES().find(word); scale != ITN_ES_SCALES().end()) {
      if (!mul(multiplier, static_cast<Int128>(scale->second))) return std::nullopt;
      if (scale->second == 1000) {
        group = multiplier;
      } else {
        if (!add(total, multiplier)) return std::nullopt;
        group = 0;
      }
      continue;
    }
    const es::WordMap<std::uint64_t>* small[] = {&ITN_ES_HUNDREDS(), &ITN_ES_UNITS(), &ITN_ES_TENS()};
    bool found = false;
    for (const auto* table : small) {
      if (auto hit = table->find(word); hit != table->end()) {
        if (!add(group, static_cast<Int128>(hit->second))) return std::nullopt;
        found = true;
        break;
      }
    }
    if (!found) return std::nullopt;
  }
  Int128 result = total;
  if (!add(result, group)) return std::nullopt;
  if (result == 0 && trimmed != "cero") return std::nullopt;
  return result;
}

bool itn_es_has_scale_word(std::string_view text) {
  for (std::string_view word : split_white_space(text)) {
    if (ITN_ES_HUNDREDS().count(word) || ITN_ES_SCALES().count(word)) return true;
  }
  return false;
}

std::optional<std::string> itn_es_cardinal_tag(std::string_view span) {
  const std::string& text = es::prepare(span);
  std::string_view t = text;
  if (t.empty()) return std::nullopt;

  if (t.starts_with(", ")) {
    std::string_view rest = t.substr(2);
    if (is_kept_digit_word(rest)) return es::concat({", ", rest});
    auto digits = parsed_digits(rest);
    if (!digits) return std::nullopt;
    return ", " + *digits;
  }

  if (t.starts_with("entre ")) {
    std::string_view rest = t.substr(6);
    std::size_t at = rest.find(" y ");
    if (at == std::string_view::npos) return std::nullopt;
    auto first = parsed_digits(rest.substr(0, at));
    auto second = parsed_digits(rest.substr(at + 3));
    if (!first || !second) return std::nullopt;
    return "entre " + *first + " y " + *second;
  }

  if (is_kept_digit_word(t)) return text;

  // What is left reads the text, or the text after "menos", as number words:
  // a first word that is none of them cannot give a value.
  std::string_view first = es::first_word(t);
  if (first != "menos" && !es::is_number_word(first)) return std::nullopt;

  if (es::contains(t, " ")) {
    std::vector<std::string_view> words = split_white_space(t);
    if (std::none_of(words.begin(), words.end(), is_cardinal_word)) return std::nullopt;
    auto counted = std::count_if(words.begin(), words.end(), [](std::string_view w) { return w != "y"; });
    if (counted >= 4 && !itn_es_has_scale_word(t)) return std::nullopt;
  }

  if (t.starts_with("menos ")) {
    auto digits = parsed_digits(t.substr(6));
    if (!digits) return std::nullopt;
    return "-" + *digits;
  }
  return parsed_digits(t);
}

std::optional<int> itn_es_digit_word_value(std::string_view word) {
  static constexpr std::pair<std::string_view, int> kDigits[] = {
      {"cero", 0}, {"un", 1},    {"uno", 1},   {"una", 1},  {"dos", 2},   {"tres", 3},
      {"cuatro", 4}, {"cinco", 5}, {"seis", 6}, {"siete", 7}, {"ocho", 8}, {"nueve", 9},
  };
  for (const auto& [w, v] : kDigits) {
    if (w == word) return v;
  }
  return std::nullopt;
}

}  // namespace txnorm

#include "textnorm/src/tn/en/Measure.h"

#include <algorithm>
#include <vector>

#include "textnorm/src/lib/RuleHelpers.h"
#include "textnorm/src/lib/Text.h"
#include "textnorm/src/tn/en/Mod.h"
#include "textnorm/src/tn/en/Tables.h"
#include "textnorm/src/tn/shared/TnTextHelpers.h"

namespace txnorm {
namespace {

constexpr WrittenSpoken EN_AREA_UNITS[] = {
    {"m2", "square meters"},        {"m\xC2\xB2", "square meters"},
    {"km2", "square kilometers"},   {"km\xC2\xB2", "square kilometers"},
    {"cm2", "square centimeters"},  {"cm\xC2\xB2", "square centimeters"},
    {"mm2", "square millimeters"},  {"mm\xC2\xB2", "square millimeters"},
    {"ft2", "square feet"},         {"m3", "cubic meters"},
    {"m\xC2\xB3", "cubic meters"},  {"km3", "cubic kilometers"},
    {"km\xC2\xB3", "cubic kilometers"}};

constexpr std::string_view kScaleWords[] = {"thousand", "million", "billion", "trillion"};


// The reading of a whole quantity; nothing from 2 × 10^21 up.
std::optional<std::string> quantity_words(std::string_view digits) {
  auto value = en_parse_u128(digits);
  if (!value) return std::nullopt;
  return tn_en_number_to_words_and(*value);
}

// "2.5-inch", "1.5x".
std::optional<std::string> hyphenated_decimal(std::string_view text) {
  std::string_view word, number;
  std::size_t dash = text.find('-');
  if (dash != std::string_view::npos) {
    word = text.substr(dash + 1);
    number = text.substr(0, dash);
  } else if (!text.empty() && (text.back() == 'x' || text.back() == 'X')) {
    word = "x";
    number = text.substr(0, text.size() - 1);
  } else {
    return std::nullopt;
  }
  if (!en_all_letters(word)) return std::nullopt;
  std::size_t dot = number.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  std::string_view fraction = number.substr(dot + 1);
  if (!en_all_digits(fraction)) return std::nullopt;
  auto whole = quantity_words(strip_commas(number.substr(0, dot)));
  if (!whole) return std::nullopt;
  return *whole + " point " + en_digits_spoken(fraction) + " " + std::string(word);
}

// "10x20 m2".
std::optional<std::string> dimensions(std::string_view text) {
  std::size_t space = text.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  std::string_view unit = text.substr(space + 1);
  const WrittenSpoken* area = nullptr;
  for (const WrittenSpoken& a : EN_AREA_UNITS) {
    if (a.written == unit) area = &a;
  }
  if (!area) return std::nullopt;
  std::string_view sides = text.substr(0, space);
  std::size_t x = sides.find_first_of("xX");
  if (x == std::string_view::npos || x == 0 || x + 1 == sides.size()) return std::nullopt;
  auto first = quantity_words(sides.substr(0, x));
  auto second = quantity_words(sides.substr(x + 1));
  if (!first || !second) return std::nullopt;
  return *first + " by " + *second + " " + std::string(area->spoken);
}

std::optional<std::string> with_unit(std::string_view number, const UnitNames& names, std::string_view key) {
  if (number.empty()) return std::nullopt;
  // Decades are not seconds: "1990 s".
  if (key == "s" && number.size() == 4 && en_all_digits(number) && number.back() == '0') return std::nullopt;
  std::size_t space = std::string_view::npos;
  for (std::size_t pos = 0; pos < number.size();) {
    std::size_t at = pos;
    if (is_white_space(next_code_point(number, pos))) space = at;
  }
  if (space != std::string_view::npos) {
    std::size_t after = space;
    next_code_point(number, after);
    std::string last = ascii_lower(number.substr(after));
    if (std::find(std::begin(kScaleWords), std::end(kScaleWords), last) != std::end(kScaleWords)) {
      std::string digits = strip_commas(number.substr(0, space));
      if (auto words = quantity_words(digits)) return *words + " " + last + " " + names.plural;
    }
  }
  bool negative = number.front() == '-';
  if (negative) number = trim(number.substr(1));
  std::string plain = strip_commas(number);
  if (plain.empty()) return std::nullopt;
  for (char c : plain) {
    if (!is_ascii_digit(c) && c != '.') return std::nullopt;
  }
  std::size_t dot = plain.find('.');
  if (dot != std::string::npos) {
    if (plain.find('.', dot + 1) != std::string::npos) return std::nullopt;
    std::string_view whole = std::string_view(plain).substr(0, dot);
    std::int64_t value = 0;
    if (!whole.empty()) {
      auto parsed = en_parse_digits_i64(whole);
      if (!parsed) return std::nullopt;
      value = *parsed;
    }
    auto words = tn_en_number_to_words_and(static_cast<U128>(value));
    std::string reading = *words + " point " + en_digits_spoken(std::string_view(plain).substr(dot + 1));
    return (negative ? "minus " : "") + reading + " " + names.plural;
  }
  auto value = en_parse_u128(plain);
  if (!value) return std::nullopt;
  auto words = tn_en_number_to_words_and(*value);
  if (!words) return std::nullopt;
  const std::string& name = *value == 1 ? names.singular : names.plural;
  return (negative ? "minus " : "") + *words + " " + name;
}

std::optional<std::string> unit_form(std::string_view text) {
  // The keys that end the text are its suffixes of a key's length, longest
  // first ("mm³" before "m³"): one lookup per length instead of a walk over
  // every key. Two fitting keys of one length would be the same key.
  static const std::size_t longest_key = [] {
    std::size_t longest = 0;
    for (const auto& [key, names] : TN_EN_MEASURE_UNITS()) longest = std::max(longest, key.size());
    return longest;
  }();
  const auto& units = TN_EN_MEASURE_UNITS();
  for (std::size_t length = std::min(longest_key, text.size()); length > 0; --length) {
    std::string_view key = text.substr(text.size() - length);
    auto unit = units.find(key);
    if (unit == units.end() || !en_unit_suffix_fits(text, key)) continue;
    std::string_view number = trim(text.substr(0, text.size() - length));
    if (auto reading = with_unit(number, unit->second, key)) return reading;
  }
  return std::nullopt;
}

// "100 km/hr", "5 kg/m", "5/kg". The numerator is shorter than the text, so
// the recursion ends.
std::optional<std::string> rate(std::string_view text) {
  std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view before = trim(text.substr(0, slash));
  std::string_view after = trim(text.substr(slash + 1));
  auto unit = TN_EN_MEASURE_UNITS().find(after);
  if (unit == TN_EN_MEASURE_UNITS().end()) return std::nullopt;
  std::optional<std::string> numerator = tn_en_measure_expand(before);
  if (!numerator) numerator = quantity_words(strip_commas(before));
  if (!numerator) return std::nullopt;
  return *numerator + " per " + unit->second.singular;
}

}  // namespace

bool en_unit_suffix_fits(std::string_view text, std::string_view key) {
  if (text.size() < key.size() || text.substr(text.size() - key.size()) != key) return false;
  if (text.size() == key.size()) return true;
  char before = text[text.size() - key.size() - 1];
  if (key.size() == 1 && is_ascii_letter(key[0])) return before == ' ';
  return before == ' ' || is_ascii_digit(before);
}

std::optional<std::string> tn_en_measure_expand(std::string_view span) {
  std::string_view text = trim_span(span);
  // Every form begins with its number ("-5 kg", ".5 kg", "1,000 km") and
  // holds a digit; the longest ("- 5 million sq ft / sq ft") has seven words.
  if (text.empty() || !(is_ascii_digit(text[0]) || text[0] == '-' || text[0] == '.' || text[0] == ',')) {
    return std::nullopt;
  }
  if (!has_ascii_digit(text) || word_count_at_most(text, 7) > 7) return std::nullopt;
  if (auto r = hyphenated_decimal(text)) return r;
  if (auto r = dimensions(text)) return r;
  if (auto r = unit_form(text)) return r;
  return rate(text);
}

}  // namespace txnorm

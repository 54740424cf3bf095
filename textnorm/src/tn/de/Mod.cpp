#include "textnorm/src/tn/de/Mod.h"

#include <array>

#include "textnorm/src/lib/Text.h"
#include "textnorm/src/tn/de/Tables.h"
#include "textnorm/src/tn/en/Mod.h"
#include "textnorm/src/tn/shared/DigitWords.h"
#include "textnorm/src/tn/shared/TnFamilies.h"
#include "textnorm/src/tn/shared/TnTextHelpers.h"

namespace txnorm {
namespace {

constexpr std::array<std::string_view, 13> DE_SMALL_WORDS = {
    "null", "eins", "zwei", "drei", "vier", "fuenf", "sechs", "sieben", "acht", "neun", "zehn", "elf", "zwoelf"};
constexpr std::array<std::string_view, 7> DE_TEEN_WORDS = {"dreizehn",  "vierzehn", "fuenfzehn", "sechzehn",
                                                           "siebzehn",  "achtzehn", "neunzehn"};
constexpr std::array<std::string_view, 8> DE_TENS_WORDS = {"zwanzig", "dreissig", "vierzig", "fuenfzig",
                                                           "sechzig", "siebzig",  "achtzig", "neunzig"};
constexpr std::array<std::string_view, 10> DE_UNIT_PREFIXES = {"",      "ein",    "zwei",   "drei", "vier",
                                                               "fuenf", "sechs", "sieben", "acht", "neun"};
constexpr std::array<std::string_view, 9> DE_DAY_ORDINALS = {"nullter",  "erster",   "zweiter",   "dritter", "vierter",
                                                             "fuenfter", "sechster", "siebter", "achter"};
constexpr std::array<std::string_view, 8> DE_ORDINAL_WORDS = {"erste",   "zweite",   "dritte",  "vierte",
                                                              "fuenfte", "sechste", "siebte", "achte"};

struct Scale {
  std::uint64_t size;
  std::string_view one;    // the group of exactly one
  std::string_view many;
};
constexpr Scale DE_SCALES[] = {{1000000000000ull, "eine billion", "billionen"},
                               {1000000000ull, "eine milliarde", "milliarden"},
                               {1000000ull, "eine million", "millionen"}};

constexpr std::uint64_t kNoReadingFrom = 1000000000000000ull;

// Words of a value known to be below 10^15.
std::string words_of(std::uint64_t n) { return *tn_de_positive_to_words(n); }

}  // namespace

std::string tn_de_below_hundred(std::uint32_t v) {
  if (v <= 12) return std::string(DE_SMALL_WORDS[v]);
  if (v <= 19) return std::string(DE_TEEN_WORDS[v - 13]);
  std::uint32_t tens = v / 10 % 10, unit = v % 10;
  if (unit == 0) return std::string(DE_TENS_WORDS[tens - 2]);
  return concat({DE_UNIT_PREFIXES[unit], "und", DE_TENS_WORDS[tens - 2]});
}

std::string tn_de_below_thousand(std::uint32_t v) {
  v %= 1000;
  std::string out;
  if (v >= 100) out = concat({DE_UNIT_PREFIXES[v / 100], "hundert"});
  if (v % 100 != 0) out += tn_de_below_hundred(v % 100);
  return out;
}

std::optional<std::string> tn_de_positive_to_words(std::uint64_t n) {
  if (n == 0 || n >= kNoReadingFrom) return std::nullopt;
  std::string out;
  auto add = [&out](std::string_view item) {
    if (!out.empty()) out += ' ';
    out += item;
  };
  for (const Scale& scale : DE_SCALES) {
    if (n < scale.size) continue;
    auto q = static_cast<std::uint32_t>(n / scale.size);
    add(q == 1 ? std::string(scale.one) : concat({tn_de_below_thousand(q), " ", scale.many}));
    n %= scale.size;
  }
  if (n >= 1000) {
    auto q = static_cast<std::uint32_t>(n / 1000);
    auto r = static_cast<std::uint32_t>(n % 1000);
    std::string thousand = q == 1 ? std::string("eintausend") : tn_de_below_thousand(q) + "tausend";
    if (r >= 1 && r <= 99) {
      add(thousand + tn_de_below_hundred(r));
    } else {
      add(thousand);
      if (r >= 100) add(tn_de_below_thousand(r));
    }
  } else if (n > 0) {
    add(tn_de_below_thousand(static_cast<std::uint32_t>(n)));
  }
  return out;
}

std::optional<std::string> tn_de_number_to_words(std::int64_t value) {
  if (value == 0) return std::string("null");
  if (value > 0) return tn_de_positive_to_words(static_cast<std::uint64_t>(value));
  // Unsigned negation: the most negative value has no signed magnitude.
  auto words = tn_de_positive_to_words(~static_cast<std::uint64_t>(value) + 1);
  if (!words) return std::nullopt;
  return "minus " + *words;
}

std::string tn_de_digit_words(std::string_view text) { return tn_spell_digits(Language::de, text); }

std::string tn_de_ordinal_words(std::uint32_t value) {
  if (value <= 8) return std::string(DE_DAY_ORDINALS[value]);
  return words_of(value) + (value <= 19 ? "ter" : "ster");
}

std::optional<std::string> tn_de_whitelist_expand(std::string_view span) {
  const auto& table = TN_DE_WHITELIST();
  auto it = table.find(trim_span(span));
  if (it == table.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> tn_de_ordinal_expand(std::string_view span) {
  std::string_view t = trim_span(span);
  if (t.size() < 2 || t.back() != '.') return std::nullopt;
  std::string_view digits = t.substr(0, t.size() - 1);
  if (!en_all_digits(digits)) return std::nullopt;
  auto value = parse_u32(digits);
  if (!value || *value == 0) return std::nullopt;
  if (*value <= 8) return std::string(DE_ORDINAL_WORDS[*value - 1]);
  return words_of(*value) + (*value <= 19 ? "te" : "ste");
}

std::optional<std::string> tn_de_decimal_expand(std::string_view span) {
  std::string_view t = trim_span(span);
  if (t.empty()) return std::nullopt;
  std::string_view number = t, scale;
  if (auto scaled = tn_split_scale(t, DE_SCALE_WORDS)) {
    number = scaled->number;
    scale = scaled->word;
  }
  // Only a comma is a decimal separator here.
  auto parts = tn_decimal_number(number, ',');
  if (!parts) return std::nullopt;
  auto words = tn_de_number_to_words(parts->whole);
  if (!words) return std::nullopt;
  std::string out = concat({parts->negative ? "minus " : "", *words, " komma ", tn_de_digit_words(parts->fraction)});
  if (!scale.empty()) out = concat({out, " ", scale});
  return out;
}

std::optional<std::string> tn_de_cardinal_expand(std::string_view span) {
  std::string_view t = trim_span(span);
  if (t.empty()) return std::nullopt;
  bool negative = t.front() == '-';
  if (negative) t.remove_prefix(1);
  auto digits = tn_grouped_digits(t, U" .\u00A0");
  if (!digits) return std::nullopt;
  auto value = en_parse_digits_i64(*digits);
  if (!value) return std::nullopt;
  auto words = tn_de_number_to_words(*value);
  if (!words) return std::nullopt;
  return negative ? "minus " + *words : *words;
}

}  // namespace txnorm

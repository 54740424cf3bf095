#include "textnorm/src/tn/fr/Mod.h"

#include <array>

#include "textnorm/src/lib/Text.h"
#include "textnorm/src/tn/en/Mod.h"
#include "textnorm/src/tn/fr/Tables.h"
#include "textnorm/src/tn/shared/DigitWords.h"
#include "textnorm/src/tn/shared/TnFamilies.h"
#include "textnorm/src/tn/shared/TnTextHelpers.h"

namespace txnorm {
namespace {

constexpr std::array<std::string_view, 20> FR_UNIT_WORDS = {
    "zero", "un",   "deux",  "trois",    "quatre", "cinq",  "six",  "sept",     "huit",     "neuf",
    "dix",  "onze", "douze", "treize",   "quatorze", "quinze", "seize", "dix-sept", "dix-huit", "dix-neuf"};
constexpr std::array<std::string_view, 5> FR_TENS_WORDS = {"vingt", "trente", "quarante", "cinquante", "soixante"};

struct Scale {
  std::uint64_t value;
  std::string_view name;
};
constexpr Scale FR_SCALES[] = {{1000000000000000000ull, "trillion"}, {1000000000000000ull, "billiard"},
                               {1000000000000ull, "billion"},        {1000000000ull, "milliard"},
                               {1000000ull, "million"},              {1000ull, "mille"}};

// The scale words a decimal may end with, in the order they are tried.
constexpr std::string_view FR_DECIMAL_SCALES[] = {"billiard", "billion",  "milliard", "milliards",
                                                  "million",  "millions", "mille"};

// 1..99.
std::string below_hundred(std::uint32_t r) {
  if (r < 20) return std::string(FR_UNIT_WORDS[r]);
  if (r < 70) {
    std::string_view tens = FR_TENS_WORDS[r / 10 - 2];
    std::uint32_t unit = r % 10;
    if (unit == 0) return std::string(tens);
    if (unit == 1) return concat({tens, " et un"});
    return concat({tens, "-", FR_UNIT_WORDS[unit]});
  }
  if (r == 70) return "soixante-dix";
  if (r == 71) return "soixante et onze";
  if (r < 80) return concat({"soixante-", FR_UNIT_WORDS[r - 60]});
  if (r == 80) return "quatre-vingts";
  return concat({"quatre-vingt-", FR_UNIT_WORDS[r - 80]});
}

// The ordinal of a number's words: "cinq" -> "cinquieme", "neuf" ->
// "neuvieme", "quatre" -> "quatrieme", "un" -> "unieme".
std::string ordinal_of(std::string_view words) {
  if (words.ends_with("cinq")) return concat({words, "uieme"});
  if (words.ends_with("neuf")) return concat({words.substr(0, words.size() - 1), "vieme"});
  if (words.ends_with('e')) return concat({words.substr(0, words.size() - 1), "ieme"});
  return concat({words, "ieme"});
}

}  // namespace

std::string tn_fr_below_thousand(std::uint32_t n, bool plural_cents) {
  n %= 1000;
  std::uint32_t h = n / 100, r = n % 100;
  std::string out;
  if (n >= 100) {
    out = h == 1 ? std::string("cent") : concat({FR_UNIT_WORDS[h], plural_cents && r == 0 ? " cents" : " cent"});
    if (r == 0) return out;
    out += ' ';
  }
  if (r == 0) return out;
  return out + below_hundred(r);
}

std::string tn_fr_positive_to_words(std::uint64_t n) {
  std::string out;
  auto add = [&out](std::string_view item) {
    if (!out.empty()) out += ' ';
    out += item;
  };
  bool scaled = false;
  for (const Scale& scale : FR_SCALES) {
    if (n < scale.value) continue;
    auto q = static_cast<std::uint32_t>(n / scale.value);
    n %= scale.value;
    scaled = true;
    if (scale.name == "mille") {
      add(q == 1 ? std::string("mille") : concat({tn_fr_below_thousand(q, false), " mille"}));
    } else {
      add(q == 1 ? concat({"un ", scale.name}) : concat({tn_fr_below_thousand(q, false), " ", scale.name, "s"}));
    }
  }
  if (n != 0) add(tn_fr_below_thousand(static_cast<std::uint32_t>(n), !scaled));
  return out;
}

std::string tn_fr_number_to_words(std::int64_t value) {
  if (value == 0) return "zero";
  // Unsigned negation: the most negative value has no signed magnitude.
  if (value < 0) return "moins " + tn_fr_positive_to_words(~static_cast<std::uint64_t>(value) + 1);
  return tn_fr_positive_to_words(static_cast<std::uint64_t>(value));
}

std::string tn_fr_digit_words(std::string_view text) { return tn_spell_digits(Language::fr, text); }

std::string tn_fr_year_words(std::uint32_t year) { return tn_fr_number_to_words(year); }

std::optional<std::string> tn_fr_whitelist_expand(std::string_view span) {
  return tn_whitelist_lookup(TN_FR_WHITELIST(), span);
}

std::vector<std::string> tn_fr_phone_groups(std::string_view text) { return tn_phone_groups(text); }

std::optional<std::string> tn_fr_telephone_expand(std::string_view span) {
  return tn_phone_expand(span, Language::fr, "plus");
}

std::optional<std::string> tn_fr_ordinal_expand(std::string_view span) {
  std::string_view t = trim_span(span);
  if (t.empty()) return std::nullopt;
  std::size_t n = t.size();
  bool feminine = false;
  std::size_t cut;
  if (n >= 3 && t.ends_with("ere")) {
    feminine = true;
    cut = 3;
  } else if (t.ends_with("re")) {
    feminine = true;
    cut = 2;
  } else if (n >= 4 && t.ends_with("ieme")) {
    cut = 4;
  } else if (n >= 3 && t.ends_with("eme")) {
    cut = 3;
  } else if (t.ends_with("er") || t.ends_with("nd")) {
    cut = 2;
  } else if (n >= 3 && t.ends_with("nde")) {
    feminine = true;
    cut = 3;
  } else if (t.ends_with('e') && en_all_digits(t.substr(0, n - 1))) {
    cut = 1;
  } else {
    return std::nullopt;
  }
  auto value = en_parse_digits_i64(t.substr(0, n - cut));
  if (!value || *value < 1) return std::nullopt;
  if (*value == 1) return std::string(feminine ? "premiere" : "premier");
  if (*value == 2 && t.ends_with("nd")) return std::string("second");
  if (*value == 2 && t.ends_with("nde")) return std::string("seconde");
  return ordinal_of(tn_fr_number_to_words(*value));
}

std::optional<std::string> tn_fr_decimal_expand(std::string_view span) {
  return tn_decimal_rule(span, FR_DECIMAL_SCALES, &tn_point_then_comma, FR_NUMBER_READING);
}

std::optional<std::string> tn_fr_cardinal_expand(std::string_view span) {
  return tn_cardinal_rule(span, U" ,.\u00A0", FR_NUMBER_READING);
}

}  // namespace txnorm

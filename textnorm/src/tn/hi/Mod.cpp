#include "textnorm/src/tn/hi/Mod.h"

#include <array>

#include "textnorm/src/lib/Text.h"
#include "textnorm/src/tn/en/Mod.h"
#include "textnorm/src/tn/hi/Tables.h"
#include "textnorm/src/tn/shared/DigitWords.h"
#include "textnorm/src/tn/shared/TnTextHelpers.h"

namespace txnorm {
namespace {

constexpr std::array<std::string_view, 100> HI_NUMBER_WORDS = {
    "shunya",     "ek",          "do",         "teen",       "chaar",       "paanch",     "chhah",
    "saat",       "aath",        "nau",        "das",        "gyaarah",     "baarah",     "terah",
    "chaudah",    "pandrah",     "solah",      "satrah",     "atthaarah",   "unees",      "bees",
    "ikkees",     "baees",       "teis",       "chaubees",   "pachchees",   "chhabees",   "sattaees",
    "atthaees",   "untees",      "tees",       "ikattees",   "battees",     "taintees",   "chautees",
    "paintees",   "chhattees",   "saintees",   "adtees",     "untaalees",   "chaalis",    "iktaalees",
    "bayaalees",  "taintaalees", "chauvaalees", "paintaalees", "chhiyaalees", "saintaalees", "adtaalees",
    "unchaas",    "pachaas",     "ikyaavan",   "baavan",     "tirpan",      "chauvan",    "pachpan",
    "chhappan",   "sattaavan",   "atthaavan",  "unsath",     "saath",       "iksath",     "baasath",
    "tirsath",    "chausath",    "painsath",   "chhiyaasath", "sarsath",    "adsath",     "unhattar",
    "sattar",     "ikhattar",    "bahattar",   "tihattar",   "chauhattar",  "pachahattar", "chhihattar",
    "satahattar", "athahattar",  "unyaasi",    "assi",       "ikyaasi",     "bayaasi",    "tiraasi",
    "chauraasi",  "pachaasi",    "chhiyaasi",  "sataasi",    "athaasi",     "navaasi",    "nabbe",
    "ikyaanbe",   "baanbe",      "tiraanbe",   "chauraanbe", "pachaanbe",   "chhiyaanbe", "sataanbe",
    "athaanbe",   "ninyaanbe"};

struct Group {
  std::uint64_t value;
  std::string_view word;
};
constexpr Group HI_GROUPS[] = {{10000000000000ull, "kharab"}, {100000000000ull, "arab"}, {10000000ull, "crore"},
                               {100000ull, "lakh"},           {1000ull, "hazaar"}};

constexpr std::array<std::string_view, 10> HI_ORDINAL_WORDS = {
    "pehla", "doosra", "teesra", "chautha", "paanchvaan", "chhathvaan", "saatvaan", "aathvaan", "nauvaan", "dasvaan"};

}  // namespace

std::string tn_hi_hundreds_words(std::uint64_t v) {
  if (v < 100) return std::string(HI_NUMBER_WORDS[v]);
  std::string out = tn_hi_hundreds_words(v / 100) + " sau";
  if (v % 100 != 0) out = concat({out, " ", HI_NUMBER_WORDS[v % 100]});
  return out;
}

std::string tn_hi_positive_to_words(std::uint64_t n) {
  std::string out;
  auto add = [&out](std::string_view item) {
    if (!out.empty()) out += ' ';
    out += item;
  };
  for (const Group& group : HI_GROUPS) {
    if (n < group.value) continue;
    add(concat({tn_hi_hundreds_words(n / group.value), " ", group.word}));
    n %= group.value;
  }
  if (n >= 100) {
    add(concat({HI_NUMBER_WORDS[n / 100], " sau"}));
    n %= 100;
  }
  if (n != 0) add(HI_NUMBER_WORDS[n]);
  return out;
}

std::string tn_hi_number_to_words(std::int64_t value) {
  if (value == 0) return "shunya";
  // Unsigned negation: the most negative value has no signed magnitude.
  if (value < 0) return "rhin " + tn_hi_positive_to_words(~static_cast<std::uint64_t>(value) + 1);
  return tn_hi_positive_to_words(static_cast<std::uint64_t>(value));
}

std::string tn_hi_digit_words(std::string_view text) { return tn_spell_digits(Language::hi, text); }

std::optional<std::string> tn_hi_whitelist_expand(std::string_view span) {
  return tn_whitelist_lookup(TN_HI_WHITELIST(), span);
}

std::optional<std::string> tn_hi_ordinal_expand(std::string_view span) {
  std::string_view t = trim_span(span);
  std::string_view number;
  if (t.size() > 3 && (t.ends_with("vaan") || t.ends_with("veen"))) {
    number = t.substr(0, t.size() - 4);
  } else if (t.size() >= 3 &&
             (t.ends_with("th") || t.ends_with("st") || t.ends_with("nd") || t.ends_with("rd"))) {
    number = t.substr(0, t.size() - 2);
  } else {
    return std::nullopt;
  }
  auto value = en_parse_digits_i64(number);
  if (!value || *value < 1) return std::nullopt;
  if (*value <= 10) return std::string(HI_ORDINAL_WORDS[*value - 1]);
  return tn_hi_number_to_words(*value) + "vaan";
}

std::optional<std::string> tn_hi_decimal_expand(std::string_view span) {
  return tn_decimal_rule(span, HI_SCALE_WORDS, &tn_point_only, HI_NUMBER_READING);
}

std::optional<std::string> tn_hi_cardinal_expand(std::string_view span) {
  return tn_cardinal_rule(span, U" ,.\u00A0", HI_NUMBER_READING);
}

}  // namespace txnorm

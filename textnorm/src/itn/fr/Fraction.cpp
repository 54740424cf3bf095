#include "textnorm/src/itn/fr/Fraction.h"

#include "textnorm/src/itn/fr/Cardinal.h"
#include "textnorm/src/itn/fr/FrText.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

using fr::Int128;

struct Denominator {
  std::string_view word;
  int value;
};

// Words that do not end in "ième".
constexpr Denominator kPlainDenominators[] = {
    {"demi", 2}, {"demis", 2}, {"tiers", 3}, {"quart", 4}, {"quarts", 4},
};

// Words ending in "ième", also accepted with one final "s".
constexpr Denominator kIemeDenominators[] = {
    {"quatrième", 4},     {"cinquième", 5},     {"sixième", 6},          {"septième", 7},
    {"huitième", 8},      {"neuvième", 9},      {"dixième", 10},         {"onzième", 11},
    {"douzième", 12},     {"treizième", 13},    {"quatorzième", 14},     {"quinzième", 15},
    {"seizième", 16},     {"dix-septième", 17}, {"dix-huitième", 18},    {"dix-neuvième", 19},
    {"vingtième", 20},    {"trentième", 30},    {"quarantième", 40},     {"cinquantième", 50},
    {"soixantième", 60},  {"soixante-dixième", 70}, {"quatre-vingtième", 80}, {"quatre-vingt-dixième", 90},
    {"centième", 100},
};

std::optional<int> denominator_of(std::string_view word) {
  for (const Denominator& d : kPlainDenominators) {
    if (word == d.word) return d.value;
  }
  if (word.size() > 6 && word.substr(word.size() - 6) == "ièmes") word.remove_suffix(1);
  for (const Denominator& d : kIemeDenominators) {
    if (word == d.word) return d.value;
  }
  return std::nullopt;
}

// "un"/"une" 1, otherwise the number words.
std::optional<Int128> count_of(std::string_view words) {
  if (words == "un" || words == "une") return 1;
  return itn_fr_number_words(words);
}

}  // namespace

std::optional<std::string> itn_fr_fraction_simple(std::string_view text) {
  if (text == "demi") return std::string("1/2");
  const auto words = split_white_space(text);
  if (words.size() < 2) return std::nullopt;
  auto denominator = denominator_of(words.back());
  if (!denominator) return std::nullopt;
  std::string numerator_words = fr::join_words(words, 0, words.size() - 1);
  auto numerator = count_of(trim(numerator_words));
  if (!numerator) return std::nullopt;
  return fr::to_decimal(*numerator) + "/" + std::to_string(*denominator);
}

std::optional<std::string> itn_fr_fraction_tag(std::string_view span) {
  std::string_view text = fr::lowered_span(span);
  // Both forms end in a denominator word.
  static constexpr std::string_view kEndings[] = {"demi", "demis", "tiers", "quart", "quarts", "ième", "ièmes"};
  bool possible = false;
  for (std::string_view ending : kEndings) {
    if (text.size() >= ending.size() && text.substr(text.size() - ending.size()) == ending) {
      possible = true;
      break;
    }
  }
  if (!possible) return std::nullopt;
  if (std::size_t at = text.find(" et "); at != std::string::npos) {
    auto whole = count_of(trim(std::string_view(text).substr(0, at)));
    auto fraction = itn_fr_fraction_simple(std::string_view(text).substr(at + 4));
    if (whole && fraction) return fr::to_decimal(*whole) + " " + *fraction;
  }
  return itn_fr_fraction_simple(text);
}

}  // namespace txnorm

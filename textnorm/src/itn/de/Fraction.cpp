#include "textnorm/src/itn/de/Fraction.h"

#include <utility>
#include <vector>

#include "textnorm/src/itn/de/Cardinal.h"
#include "textnorm/src/itn/de/DeText.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

using de::Int128;

// Numerator words: "null" is 0, anything else goes to the number parser.
std::optional<Int128> numerator_value(std::string_view text) {
  if (text == "null") return Int128{0};
  return itn_de_cardinal_parse(text);
}

// Every denominator word ends in "tel" or "tels" or begins with "halb": a
// cheap test before the words are read.
bool may_be_denominator(std::string_view word) {
  return word.ends_with("tel") || word.ends_with("tels") || word.starts_with("halb");
}

std::string write_fraction(Int128 numerator, Int128 denominator) {
  return de::to_decimal(numerator) + "/" + de::to_decimal(denominator);
}

}  // namespace

std::optional<std::int64_t> itn_de_denominator_value(std::string_view word) {
  static constexpr std::pair<std::string_view, std::int64_t> kWords[] = {
      {"nulltel", 0},        {"halb", 2},           {"halbe", 2},           {"halbes", 2},
      {"halber", 2},         {"halben", 2},         {"halbem", 2},          {"drittel", 3},
      {"drittels", 3},       {"viertel", 4},        {"viertels", 4},        {"fünftel", 5},
      {"fünftels", 5},       {"sechstel", 6},       {"sechstels", 6},       {"siebtel", 7},
      {"siebtels", 7},       {"achtel", 8},         {"achtels", 8},         {"neuntel", 9},
      {"neuntels", 9},       {"zehntel", 10},       {"zehntels", 10},       {"elftel", 11},
      {"elftels", 11},       {"zwölftel", 12},      {"zwölftels", 12},      {"dreizehntel", 13},
      {"vierzehntel", 14},   {"fünfzehntel", 15},   {"sechzehntel", 16},    {"siebzehntel", 17},
      {"achtzehntel", 18},   {"neunzehntel", 19},   {"zwanzigstel", 20},    {"dreißigstel", 30},
      {"dreissigstel", 30},  {"vierzigstel", 40},   {"fünfzigstel", 50},    {"sechzigstel", 60},
      {"siebzigstel", 70},   {"achtzigstel", 80},   {"neunzigstel", 90},    {"hundertstel", 100},
  };
  for (const auto& [spoken, value] : kWords) {
    if (word == spoken) return value;
  }
  return std::nullopt;
}

std::optional<std::string> itn_de_fraction_simple(std::string_view text) {
  if (!may_be_denominator(de::last_word(text))) return std::nullopt;
  std::vector<std::string_view> words = split_white_space(text);
  const std::size_t n = words.size();
  if (n == 0) return std::nullopt;

  // A denominator of several words ("drei hundert zwanzigstel" -> 3/120): the
  // shortest numerator that leaves a readable denominator wins.
  static constexpr std::string_view kDenominatorEndings[] = {"stel",  "halb",   "halbe",
                                                             "halbes", "halber", "halben"};
  bool ends_like_denominator = false;
  for (std::string_view e : kDenominatorEndings) ends_like_denominator = ends_like_denominator || words[n - 1].ends_with(e);
  if (n >= 2 && ends_like_denominator) {
    for (std::size_t i = 1; i < n; ++i) {
      if (n - i < 2 || !words[n - 1].ends_with("stel")) continue;
      std::string denominator_text = de::join_words(words, i, n);
      denominator_text.resize(denominator_text.size() - 4);
      auto denominator = itn_de_cardinal_parse(denominator_text);
      if (!denominator) continue;
      if (auto numerator = numerator_value(de::join_words(words, 0, i))) {
        return write_fraction(*numerator, *denominator);
      }
    }
  }

  auto denominator = itn_de_denominator_value(words[n - 1]);
  if (!denominator || n != 2) return std::nullopt;
  auto numerator = numerator_value(words[0]);
  if (!numerator) return std::nullopt;
  return write_fraction(*numerator, *denominator);
}

std::optional<std::string> itn_de_fraction_tag(std::string_view span) {
  de::LoweredSpan lowered(span);
  std::string_view t = lowered.text();
  std::string sign;
  if (t.size() > 5 && t.starts_with("minus ")) {
    sign = "-";
    t.remove_prefix(6);
  }
  if (!may_be_denominator(de::last_word(t))) return std::nullopt;
  if (auto simple = itn_de_fraction_simple(t)) return sign + *simple;

  // A whole number before a simple fraction: "zwei drei viertel" -> "2 3/4".
  std::vector<std::string_view> words = split_white_space(t);
  const std::size_t n = words.size();
  if (n < 3 || !itn_de_denominator_value(words[n - 1])) return std::nullopt;
  auto fraction = itn_de_fraction_simple(de::join_words(words, n - 2, n));
  auto whole = itn_de_cardinal_parse(de::join_words(words, 0, n - 2));
  if (!fraction || !whole) return std::nullopt;
  return sign + de::to_decimal(*whole) + " " + *fraction;
}

}  // namespace txnorm

#include "textnorm/src/lib/RuleHelpers.h"

#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

std::string digits_spoken(std::string_view text, const std::string_view (&names)[10]) {
  std::string out;
  for (char c : text) {
    if (c < '0' || c > '9') continue;
    if (!out.empty()) out.push_back(' ');
    out += names[c - '0'];
  }
  return out;
}

constexpr std::string_view kEnglishDigits[10] = {"zero", "one", "two",   "three", "four",
                                                 "five", "six", "seven", "eight", "nine"};
constexpr std::string_view kSpanishDigits[10] = {"cero", "uno",  "dos",   "tres", "cuatro",
                                                 "cinco", "seis", "siete", "ocho", "nueve"};

}  // namespace

std::string en_digits_spoken(std::string_view text) { return digits_spoken(text, kEnglishDigits); }
std::string es_digits_spoken(std::string_view text) { return digits_spoken(text, kSpanishDigits); }

std::optional<int> itn_de_year_value(std::string_view text, const RuleSet& rules) {
  const NumberParser parse = rules.itn_de.cardinal_parse;
  if (!parse) return std::nullopt;
  if (auto whole = parse(text); whole && *whole >= 1000 && *whole <= 9999) return static_cast<int>(*whole);

  std::vector<std::string> parts;
  auto words = split_white_space(text);
  if (words.size() == 1) {
    if (!rules.itn_de.number_words_split) return std::nullopt;
    std::string split = rules.itn_de.number_words_split(words[0]);
    for (std::string_view piece : split_white_space(split)) parts.emplace_back(piece);
  } else if (words.size() == 2) {
    parts.emplace_back(words[0]);
    parts.emplace_back(words[1]);
  }
  if (parts.size() != 2) return std::nullopt;
  auto century = parse(parts[0]);
  auto rest = parse(parts[1]);
  if (!century || *century < 10 || *century > 99) return std::nullopt;
  if (!rest || *rest < 0 || *rest >= 100) return std::nullopt;
  return static_cast<int>(*century * 100 + *rest);
}

}  // namespace txnorm

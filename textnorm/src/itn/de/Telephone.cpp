#include "textnorm/src/itn/de/Telephone.h"

#include <utility>

#include "textnorm/src/itn/de/DeText.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

std::optional<char> telephone_digit(std::string_view word) {
  static constexpr std::pair<std::string_view, char> kDigits[] = {
      {"null", '0'}, {"ein", '1'},  {"eins", '1'},  {"eine", '1'},   {"zwei", '2'}, {"drei", '3'},
      {"vier", '4'}, {"fünf", '5'}, {"sechs", '6'}, {"sieben", '7'}, {"acht", '8'}, {"neun", '9'},
  };
  for (const auto& [spoken, digit] : kDigits) {
    if (word == spoken) return digit;
  }
  return std::nullopt;
}

// The first half (rounded down) of the digits, "-", the rest.
std::string two_groups(std::string_view digits) {
  std::size_t half = digits.size() / 2;
  return std::string(digits.substr(0, half)) + "-" + std::string(digits.substr(half));
}

}  // namespace

std::optional<std::string> itn_de_telephone_tag(std::string_view span) {
  de::LoweredSpan lowered(span);
  de::WordCursor words(lowered.text());
  std::string_view word;
  std::string digits;
  while (words.next(word)) {
    auto digit = telephone_digit(word);
    if (!digit) return std::nullopt;
    digits.push_back(*digit);
  }
  if (digits.size() < 7) return std::nullopt;
  if (digits.size() <= 9) return two_groups(digits);
  std::string_view all = digits;
  return de::concat({"(", all.substr(0, 4), ") ", two_groups(all.substr(4))});
}

}  // namespace txnorm

#include "textnorm/src/lib/RuleHelpers.h"

#include "textnorm/src/lib/Text.h"
#include "textnorm/src/tn/shared/DigitWords.h"

namespace txnorm {

std::string to_decimal(Int128 value) {
  // Work on the magnitude as unsigned so that the most negative value has one.
  bool negative = value < 0;
  unsigned __int128 magnitude = negative ? ~static_cast<unsigned __int128>(value) + 1
                                         : static_cast<unsigned __int128>(value);
  char buffer[48];
  std::size_t pos = sizeof buffer;
  do {
    buffer[--pos] = static_cast<char>('0' + static_cast<int>(magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) buffer[--pos] = '-';
  return std::string(buffer + pos, sizeof buffer - pos);
}

std::string to_decimal_pad2(Int128 value) {
  std::string digits = to_decimal(value);
  bool negative = !digits.empty() && digits[0] == '-';
  std::size_t count = digits.size() - (negative ? 1 : 0);
  if (count < 2) digits.insert(negative ? 1 : 0, 2 - count, '0');
  return digits;
}

std::string to_decimal_pad_digit(Int128 value) {
  std::string out;
  if (value >= 0 && value < 10) out.push_back('0');
  out += to_decimal(value);
  return out;
}

std::string en_digits_spoken(std::string_view text) { return tn_spell_digits(Language::en, text); }
std::string es_digits_spoken(std::string_view text) { return tn_spell_digits(Language::es, text); }

namespace {

// Up to `N` white-space-separated words of the text into `words`; the number
// found, counting no further than N.
template <std::size_t N>
std::size_t leading_words(std::string_view text, std::string_view (&words)[N]) {
  std::size_t n = 0;
  std::size_t pos = 0;
  std::size_t word_start = std::string_view::npos;
  while (pos < text.size() && n < N) {
    std::size_t next = pos;
    char32_t c = next_code_point(text, next);
    if (is_white_space(c)) {
      if (word_start != std::string_view::npos) {
        words[n++] = text.substr(word_start, pos - word_start);
        word_start = std::string_view::npos;
      }
    } else if (word_start == std::string_view::npos) {
      word_start = pos;
    }
    pos = next;
  }
  if (n < N && word_start != std::string_view::npos) words[n++] = text.substr(word_start);
  return n;
}

std::optional<int> year_of_parts(NumberParser parse, std::string_view first, std::string_view second) {
  auto century = parse(first);
  if (!century || *century < 10 || *century > 99) return std::nullopt;
  auto rest = parse(second);
  if (!rest || *rest < 0 || *rest >= 100) return std::nullopt;
  return static_cast<int>(*century * 100 + *rest);
}

}  // namespace

// Reads the words in place: a third word ends the reading, and only a lone
// word is split, into a string of its own.
std::optional<int> itn_de_year_value(std::string_view text, const RuleSet& rules) {
  const NumberParser parse = rules.itn_de.cardinal_parse;
  if (!parse) return std::nullopt;
  if (auto whole = parse(text); whole && *whole >= 1000 && *whole <= 9999) return static_cast<int>(*whole);
  std::string_view words[3];
  std::size_t n = leading_words(text, words);
  if (n == 2) return year_of_parts(parse, words[0], words[1]);
  if (n != 1 || !rules.itn_de.number_words_split) return std::nullopt;
  const std::string split = rules.itn_de.number_words_split(words[0]);
  n = leading_words(split, words);
  if (n != 2) return std::nullopt;
  return year_of_parts(parse, words[0], words[1]);
}

std::optional<int> itn_de_year_value_reference(std::string_view text, const RuleSet& rules) {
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

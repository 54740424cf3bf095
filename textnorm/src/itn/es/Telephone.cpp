#include "textnorm/src/itn/es/Telephone.h"

#include <cstdint>
#include <vector>

#include "textnorm/src/itn/es/Cardinal.h"
#include "textnorm/src/itn/es/EsText.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

using Words = std::vector<std::string_view>;

// The decimal form of each value, in order, without separators.
std::string digit_values_to_text(const std::vector<std::uint8_t>& values) {
  std::string out;
  for (std::uint8_t v : values) out += std::to_string(v);
  return out;
}

void append_two_digits(std::vector<std::uint8_t>& digits, __int128 value) {
  digits.push_back(static_cast<std::uint8_t>(value / 10));
  digits.push_back(static_cast<std::uint8_t>(value % 10));
}

std::string grouped(const std::string& digits) {
  auto cut = [&](std::initializer_list<std::size_t> sizes) {
    std::string out;
    std::size_t at = 0;
    for (std::size_t size : sizes) {
      if (!out.empty()) out.push_back('-');
      out += digits.substr(at, size);
      at += size;
    }
    return out;
  };
  switch (digits.size()) {
    case 7:
      return cut({3, 4});
    case 8:
      return cut({4, 4});
    case 9:
      return cut({3, 3, 3});
    case 10:
      return cut({3, 3, 4});
    default:
      return digits;
  }
}

// The country code after a leading "más" and the index where the number starts.
std::pair<std::optional<std::string>, std::size_t> country_code(const Words& words) {
  if (words.empty() || words[0] != "más" || words.size() == 1) return {std::nullopt, 0};
  if (auto d = itn_es_digit_word_value(words[1])) return {std::to_string(*d), 2};
  std::size_t after = words.size() - 1;
  for (std::size_t k = 3; k >= 1; --k) {
    if (k > after) continue;
    auto value = itn_es_number_words(es::join_words(words, 1, 1 + k));
    if (!value || *value < 10 || *value > 999) continue;
    std::size_t next = 1 + k;
    if (next >= words.size()) continue;
    std::string_view w = words[next];
    if (itn_es_digit_word_value(w) || itn_es_number_words(w) || w == "triple") {
      return {es::to_decimal(*value), next};
    }
  }
  return {std::nullopt, 0};
}

}  // namespace

std::optional<std::string> itn_es_telephone_tag(std::string_view span) {
  const std::string& text = es::prepare(span);
  if (!es::contains(text, " ")) return std::nullopt;
  // The number starts with "más", "triple" or a number word.
  std::string_view first = es::first_word(text);
  if (first != "más" && first != "triple" && !itn_es_number_words(first)) return std::nullopt;
  Words words = split_white_space(text);

  std::optional<std::string> extension;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] != "extensión") continue;
    if (auto value = itn_es_number_words(es::join_words(words, i + 1, words.size()))) {
      extension = es::to_decimal(*value);
      words.resize(i);
      break;
    }
  }
  if (words.empty()) return std::nullopt;

  auto [code, start] = country_code(words);
  if (start >= words.size()) return std::nullopt;

  std::vector<std::uint8_t> digits;
  for (std::size_t i = start; i < words.size();) {
    if (words[i] == "triple" && i + 1 < words.size()) {
      if (auto d = itn_es_digit_word_value(words[i + 1])) {
        digits.insert(digits.end(), 3, static_cast<std::uint8_t>(*d));
        i += 2;
        continue;
      }
    }
    if (i + 2 < words.size() && words[i + 1] == "y") {
      std::string pair = std::string(words[i]) + " y " + std::string(words[i + 2]);
      if (auto value = itn_es_number_words(pair); value && *value >= 10 && *value <= 99) {
        append_two_digits(digits, *value);
        i += 3;
        continue;
      }
    }
    if (auto value = itn_es_number_words(words[i])) {
      if (*value >= 10 && *value <= 99) {
        append_two_digits(digits, *value);
      } else if (*value >= 0 && *value <= 9) {
        digits.push_back(static_cast<std::uint8_t>(*value));
      } else {
        return std::nullopt;
      }
    } else if (auto d = itn_es_digit_word_value(words[i])) {
      digits.push_back(static_cast<std::uint8_t>(*d));
    } else {
      return std::nullopt;
    }
    ++i;
  }

  std::string digit_text = digit_values_to_text(digits);
  if (digit_text.empty()) return std::nullopt;
  std::string out;
  if (code) out = "+" + *code + "-";
  out += grouped(digit_text);
  if (extension) out += " ext. " + *extension;
  return out;
}

}  // namespace txnorm

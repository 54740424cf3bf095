#include "textnorm/src/itn/fr/DigitGroups.h"

#include "textnorm/src/itn/fr/Cardinal.h"
#include "textnorm/src/itn/fr/FrText.h"
#include "textnorm/src/itn/fr/Support.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {

std::optional<std::string> itn_fr_digit_groups_tag(std::string_view span) {
  std::string_view text = fr::lowered_span(span);
  const bool all_numbers = fr::for_each_word(text, [](std::string_view word) {
    return word == "double" || word == "triple" || itn_fr_digit_word_value(word).has_value() ||
           itn_fr_number_words(word).has_value();
  });
  if (!all_numbers) return std::nullopt;
  const auto words = split_white_space(text);
  if (words.empty()) return std::nullopt;
  std::string digits;
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::string_view word = words[i];
    if ((word == "double" || word == "triple") && i + 1 < words.size()) {
      if (auto digit = itn_fr_digit_word_value(words[i + 1])) {
        digits.append(word == "double" ? 2 : 3, static_cast<char>('0' + *digit));
        ++i;
        continue;
      }
    }
    if (auto digit = itn_fr_digit_word_value(word)) {
      digits.push_back(static_cast<char>('0' + *digit));
      continue;
    }
    auto value = itn_fr_number_words(word);
    if (!value || *value >= 100) return std::nullopt;
    if (*value >= 10) digits.push_back(static_cast<char>('0' + static_cast<int>(*value / 10)));
    digits.push_back(static_cast<char>('0' + static_cast<int>(*value % 10)));
  }
  if (digits.size() <= 5) return std::nullopt;
  if (digits.size() == 9) digits.insert(digits.begin(), '0');
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && i % 2 == 0) out.push_back(' ');
    out.push_back(digits[i]);
  }
  return out;
}

}  // namespace txnorm

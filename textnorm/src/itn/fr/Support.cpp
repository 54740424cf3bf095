#include "textnorm/src/itn/fr/Support.h"

#include "textnorm/src/itn/fr/Cardinal.h"
#include "textnorm/src/itn/fr/Decimal.h"
#include "textnorm/src/itn/fr/FrText.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {

std::string itn_fr_email_part(std::string_view text) {
  const auto words = split_white_space(text);
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::string_view word = words[i];
    if (auto digit = itn_fr_digit_word_value(word)) {
      out.push_back(static_cast<char>('0' + *digit));
    } else if (word == "point") {
      out.push_back('.');
    } else if (word == "tiret" && i + 2 < words.size() && words[i + 1] == "du" && words[i + 2] == "bas") {
      // "tiret du bas" is the three-word name of the underscore.
      out.push_back('_');
      i += 2;
    } else if (word == "tiret") {
      out.push_back('-');
    } else if (word == "sous-tiret" || word == "underscore") {
      out.push_back('_');
    } else {
      out.append(word);
    }
  }
  return out;
}

std::optional<int> itn_fr_digit_word_value(std::string_view word) {
  struct DigitWord {
    std::string_view word;
    int value;
  };
  static constexpr DigitWord kDigits[] = {
      {"zero", 0}, {"zéro", 0}, {"un", 1},   {"une", 1},    {"deux", 2}, {"trois", 3},
      {"quatre", 4}, {"cinq", 5}, {"six", 6}, {"sept", 7}, {"huit", 8},  {"neuf", 9},
  };
  for (const DigitWord& d : kDigits) {
    if (word == d.word) return d.value;
  }
  return std::nullopt;
}

std::optional<std::string> itn_fr_measure_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  if (text == "zero" || text == "zéro") return std::string("0");
  if (fr::contains(text, "virgule")) return fr::decimal_tag_lowered(text);
  auto value = itn_fr_number_words(text);
  if (!value) return std::nullopt;
  auto value64 = fr::to_int64(*value);
  if (!value64) return std::nullopt;
  return fr::to_grouped_decimal(*value64);
}

std::optional<std::string> itn_fr_ordinal_stem_word(
    const std::vector<std::pair<std::string_view, std::string_view>>& stems, std::string_view word) {
  const std::pair<std::string_view, std::string_view>* best = nullptr;
  for (const auto& stem : stems) {
    if (word.substr(0, stem.first.size()) == stem.first && (!best || stem.first.size() > best->first.size())) {
      best = &stem;
    }
  }
  if (best) return std::string(best->second);
  if (word.empty()) return std::nullopt;
  return std::string(word);
}

}  // namespace txnorm

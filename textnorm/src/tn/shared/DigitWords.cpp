#include "textnorm/src/tn/shared/DigitWords.h"

#include <array>

#include "textnorm/src/lib/Text.h"
#include "textnorm/src/tn/de/Tables.h"
#include "textnorm/src/tn/en/Tables.h"
#include "textnorm/src/tn/es/Tables.h"
#include "textnorm/src/tn/fr/Tables.h"
#include "textnorm/src/tn/hi/Tables.h"
#include "textnorm/src/tn/ja/Tables.h"
#include "textnorm/src/tn/zh/Tables.h"

namespace txnorm {
namespace {

using DigitTable = std::array<std::string_view, 10>;

const DigitTable& digit_table(Language language) {
  switch (language) {
    case Language::en: return TN_EN_DIGIT_WORDS;
    case Language::de: return TN_DE_DIGIT_WORDS;
    case Language::es: return TN_ES_DIGIT_WORDS;
    case Language::fr: return TN_FR_DIGIT_WORDS;
    case Language::hi: return TN_HI_DIGIT_WORDS;
    case Language::ja: return TN_JA_DIGIT_WORDS;
    case Language::zh: return TN_ZH_DIGIT_WORDS;
  }
  return TN_EN_DIGIT_WORDS;
}

}  // namespace

std::optional<std::string_view> tn_digit_word(Language language, char32_t c) {
  char32_t value = c - U'0';  // wraps for characters below "0"
  if (value > 9) return std::nullopt;
  return digit_table(language)[value];
}

std::vector<std::string_view> tn_digit_word_list(Language language, std::string_view text) {
  // Digits are ASCII, and no byte of a multi-byte UTF-8 character is below
  // 0x80, so a byte walk sees the same digits as a walk by characters.
  const DigitTable& words = digit_table(language);
  std::vector<std::string_view> out;
  for (char c : text) {
    if (c >= '0' && c <= '9') out.push_back(words[c - '0']);
  }
  return out;
}

std::vector<std::string_view> tn_en_digit_words_per_char(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t c = next_code_point(text, pos);
    out.push_back(tn_digit_word(Language::en, c).value_or(std::string_view()));
  }
  return out;
}

std::string tn_spell_digits(Language language, std::string_view text) {
  const DigitTable& words = digit_table(language);
  std::string out;
  for (char c : text) {
    if (c < '0' || c > '9') continue;
    if (!out.empty()) out.push_back(' ');
    out += words[c - '0'];
  }
  return out;
}

}  // namespace txnorm

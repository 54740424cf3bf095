#include "textnorm/src/itn/en/WordTable.h"

#include "textnorm/src/itn/en/Cardinal.h"
#include "textnorm/src/itn/en/EnText.h"
#include "textnorm/src/itn/en/Tables.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

bool is_ascii_punctuation(char c) {
  return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126);
}

}  // namespace

const std::vector<std::pair<std::string, std::string>>& ITN_EN_WORD_TABLE() { return EN_PUNCTUATION_WORDS(); }

std::optional<std::string> itn_en_word_table_tag(std::string_view span) {
  if (en::is_ascii(span) && en::trim(span).size() > 17) return std::nullopt;  // longer than every name
  const std::string probe = en::lower_trimmed(span);
  for (const auto& [spoken, mark] : ITN_EN_WORD_TABLE()) {
    if (probe == spoken) return mark;
  }
  return std::nullopt;
}

std::optional<std::string> itn_en_word_tag(std::string_view span) {
  std::vector<std::string_view> words = en::split_words(span);
  if (words.size() >= 2) {
    if (auto value = itn_en_cardinal_parse(words.back())) {
      std::string letters;
      bool all_letters = true;
      for (std::size_t i = 0; i + 1 < words.size() && all_letters; ++i) {
        all_letters = words[i].size() == 1 && en::is_ascii_letter(words[i][0]);
        letters += words[i];
      }
      if (all_letters) return letters + en::to_decimal(*value);
    }
  }
  if (span.size() > 1 && is_ascii_punctuation(span.back())) {
    if (auto number = itn_en_cardinal_tag(span.substr(0, span.size() - 1), &itn_en_cardinal_parse)) {
      return *number + " " + span.back();
    }
  }
  return std::nullopt;
}

}  // namespace txnorm

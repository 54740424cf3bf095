#include "textnorm/src/itn/fr/Email.h"

#include <vector>

#include "textnorm/src/itn/fr/FrText.h"
#include "textnorm/src/itn/fr/Support.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

// True when the part holds two ordinary words side by side, that is two words
// that are neither digits nor a spoken symbol. An address is spoken as names
// joined by "point", "tiret" and the like; two ordinary words in a row are the
// sentence around the address ("écrivez à jean point dupont ..."), which the
// longest-first span search would otherwise glue into it.
bool has_adjacent_plain_words(std::string_view part) {
  const auto words = split_white_space(part);
  bool previous_plain = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::string_view word = words[i];
    bool plain = true;
    if (itn_fr_digit_word_value(word) || word == "point" || word == "sous-tiret" || word == "underscore") {
      plain = false;
    } else if (word == "tiret") {
      plain = false;
      if (i + 2 < words.size() && words[i + 1] == "du" && words[i + 2] == "bas") i += 2;
    }
    if (plain && previous_plain) return true;
    previous_plain = plain;
  }
  return false;
}

}  // namespace

std::optional<std::string> itn_fr_email_tag(std::string_view span) {
  std::string_view text = fr::lowered_span(span);
  std::size_t at = text.find(" arobase ");
  std::size_t skip = 9;
  if (at == std::string::npos) {
    at = text.find(" at ");
    skip = 4;
  }
  if (at == std::string::npos) return std::nullopt;
  std::string_view local_words = trim(std::string_view(text).substr(0, at));
  std::string_view domain_words = trim(std::string_view(text).substr(at + skip));
  if (has_adjacent_plain_words(local_words) || has_adjacent_plain_words(domain_words)) return std::nullopt;
  std::string local = itn_fr_email_part(local_words);
  std::string domain = itn_fr_email_part(domain_words);
  if (local.empty() || domain.empty()) return std::nullopt;
  return local + "@" + domain;
}

}  // namespace txnorm

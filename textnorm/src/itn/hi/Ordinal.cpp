#include "textnorm/src/itn/hi/Ordinal.h"

#include <vector>

#include "textnorm/src/itn/hi/Cardinal.h"
#include "textnorm/src/itn/hi/HiText.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {

std::string itn_hi_ordinal_tag(std::string_view text) {
  std::vector<std::string_view> tokens = hi::split_tokens(text);
  if (tokens.empty()) return std::string(text);
  hi::Pieces out;
  constexpr std::size_t kSuffixBytes = 9;
  constexpr std::size_t kMaxWordsBefore = 10;
  // Tokens before this index were taken into a written ordinal.
  std::size_t copied_from = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    std::string_view token = tokens[i];
    std::string_view suffix;
    if (token.size() > kSuffixBytes) {
      for (std::string_view s : ITN_HI_ORDINAL_SUFFIXES) {
        if (token.ends_with(s)) {
          suffix = s;
          break;
        }
      }
    }
    if (suffix.empty()) {
      out.emplace_back(token);
      continue;
    }
    std::string_view stem = token.substr(0, token.size() - suffix.size());
    std::size_t c0 = i > kMaxWordsBefore ? i - kMaxWordsBefore : 0;
    if (c0 < copied_from) c0 = copied_from;
    bool written = false;
    for (std::size_t c = c0; c <= i && !written; ++c) {
      bool all_numbers = true;
      for (std::size_t k = c; k < i && all_numbers; ++k) all_numbers = itn_hi_is_number_like(tokens[k]);
      if (!all_numbers) continue;
      std::vector<std::string_view> words(tokens.begin() + c, tokens.begin() + i);
      words.push_back(stem);
      if (auto value = itn_hi_parse_with_fraction(words)) {
        out.resize(out.size() - (i - c));
        out.push_back(itn_hi_devanagari_number(*value) + std::string(suffix));
        copied_from = i + 1;
        written = true;
      }
    }
    if (!written) out.emplace_back(token);
  }
  return hi::join(out);
}

}  // namespace txnorm

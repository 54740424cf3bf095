#include "textnorm/src/itn/hi/Decimal.h"

#include <vector>

#include "textnorm/src/itn/hi/Cardinal.h"
#include "textnorm/src/itn/hi/HiText.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {

std::string itn_hi_decimal_tag(std::string_view text) {
  std::vector<std::string_view> tokens = hi::split_tokens(text);
  if (tokens.empty()) return std::string(text);
  hi::Pieces out;
  // Tokens before this index were taken into a written decimal; the integer
  // part of a later decimal never reaches back into them.
  std::size_t copied_from = 0;
  for (std::size_t i = 0; i < tokens.size();) {
    if (tokens[i] != "दशमलव") {
      out.emplace_back(tokens[i]);
      ++i;
      continue;
    }
    std::size_t start = i;
    while (start > copied_from && itn_hi_is_number_like(tokens[start - 1])) --start;
    std::optional<std::int64_t> whole;
    if (start < i) whole = itn_hi_parse_with_fraction({tokens.begin() + start, tokens.begin() + i});
    std::vector<int> digits;
    std::size_t end = i + 1;
    while (end < tokens.size()) {
      auto v = itn_hi_number_value(tokens[end]);
      if (!v || *v >= 10) break;
      digits.push_back(static_cast<int>(*v));
      ++end;
    }
    if (whole && !digits.empty()) {
      out.resize(out.size() - (i - start));
      std::string written = itn_hi_devanagari_number(*whole) + ".";
      itn_hi_append_devanagari_digits(digits, written);
      out.push_back(std::move(written));
      i = end;
      copied_from = end;
    } else {
      out.emplace_back(tokens[i]);
      ++i;
    }
  }
  return hi::join(out);
}

}  // namespace txnorm

#include "textnorm/src/itn/fr/Punctuation.h"

#include "textnorm/src/itn/fr/FrText.h"
#include "textnorm/src/itn/fr/Tables.h"

namespace txnorm {

std::optional<std::string> itn_fr_punctuation_tag(std::string_view span) {
  std::string_view text = fr::lowered_span(span);
  if (text.size() > 21) return std::nullopt;  // "point d'interrogation" is the longest
  for (const auto& [name, symbol] : FR_ITN_PUNCTUATION()) {
    if (text == name) return std::string(symbol);
  }
  return std::nullopt;
}

}  // namespace txnorm

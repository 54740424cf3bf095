#include "textnorm/src/itn/es/Punctuation.h"

#include "textnorm/src/itn/es/EsText.h"

namespace txnorm {

std::optional<std::string> itn_es_table_tag(std::string_view span) {
  const std::string& text = es::prepare(span);
  for (const auto& [spoken, mark] : ITN_ES_PUNCTUATION()) {
    if (text == spoken) return mark;
  }
  return std::nullopt;
}

}  // namespace txnorm

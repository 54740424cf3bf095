// Spanish ordinals written as digits with an ordinal indicator ("vigésimo
// primero" -> "21.º", "décima tercera" -> "13.ª", "vigésimo primer" ->
// "21.ᵉʳ"). A lone first to ninth stays a word; a leading label such as "(a)"
// is kept in front of the result.
// Thread-safe: the tables are built once on first use, then only read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "textnorm/src/itn/es/Tables.h"

namespace txnorm {

// The form of an ordinal word: masculine, feminine, or the shortened masculine
// ("primer", "tercer") used before a noun. It picks the indicator.
enum class EsOrdinalForm { masculine, feminine, shortened };

struct EsOrdinal {
  int value;
  EsOrdinalForm form;
};

const es::WordMap<EsOrdinal>& ITN_ES_ORDINALS_LOW();
const es::WordMap<EsOrdinal>& ITN_ES_ORDINALS_HIGH();

// The label, a blank and the written ordinal; the written ordinal alone without a label.
std::string itn_es_ordinal_with_prefix(const std::optional<std::string>& label, const std::string& written);

std::optional<std::string> itn_es_ordinal_tag(std::string_view span);

}  // namespace txnorm

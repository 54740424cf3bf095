#include "textnorm/src/tn/ja/Electronic.h"

#include "textnorm/src/tn/shared/SpellPieces.h"
#include "textnorm/src/tn/shared/TnFamilies.h"

namespace txnorm {
namespace {

constexpr WrittenSpoken JA_ELECTRONIC_SYMBOLS[] = {
    {"-", "haifun"}, {"/", "surasshu"}, {":", "koron"}, {"_", "anda baa"}, {"~", "chiruda"}};

constexpr SchemeReadings JA_SCHEMES = {"h t t p s koron surasshu surasshu", "h t t p koron surasshu surasshu"};

}  // namespace

std::string tn_ja_electronic_symbols(std::string_view piece) {
  return tn_spell_symbols(piece, JA_ELECTRONIC_SYMBOLS, Language::ja);
}

std::vector<std::string> tn_ja_spell_pieces(const std::vector<std::string_view>& pieces) {
  return spell_pieces(pieces, &tn_ja_electronic_symbols);
}

std::string tn_ja_read_address_part(std::string_view text) {
  return spell_dotted(text, &tn_ja_electronic_symbols, " dotto ");
}

std::optional<std::string> tn_ja_electronic_expand(std::string_view span) {
  return tn_electronic_address(span, " atto ", JA_SCHEMES, &tn_ja_read_address_part);
}

}  // namespace txnorm

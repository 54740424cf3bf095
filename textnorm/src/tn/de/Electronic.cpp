#include "textnorm/src/tn/de/Electronic.h"

#include "textnorm/src/lib/Text.h"
#include "textnorm/src/tn/shared/SpellPieces.h"
#include "textnorm/src/tn/shared/TnFamilies.h"
#include "textnorm/src/tn/shared/TnTextHelpers.h"

namespace txnorm {
namespace {

constexpr WrittenSpoken DE_ELECTRONIC_SYMBOLS[] = {
    {":", "doppelpunkt"}, {"_", "unterstrich"}, {"~", "tilde"}, {"-", "bindestrich"}, {"/", "schraegstrich"}};

constexpr SchemeReadings DE_SCHEMES = {"h t t p s doppelpunkt schraegstrich schraegstrich",
                                       "h t t p doppelpunkt schraegstrich schraegstrich"};

}  // namespace

std::string tn_de_spell_piece(std::string_view piece) {
  return tn_spell_symbols(piece, DE_ELECTRONIC_SYMBOLS, Language::de);
}

std::vector<std::string> tn_de_spell_pieces(const std::vector<std::string_view>& pieces) {
  return spell_pieces(pieces, &tn_de_spell_piece);
}

std::string tn_de_spell_address(std::string_view text) { return spell_dotted(text, &tn_de_spell_piece, " punkt "); }

std::optional<std::string> tn_de_electronic_expand(std::string_view span) {
  return tn_electronic_address(span, " at ", DE_SCHEMES, &tn_de_spell_address);
}

std::vector<std::string> tn_de_phone_groups(std::string_view text) { return tn_phone_groups(text); }

std::optional<std::string> tn_de_telephone_expand(std::string_view span) {
  return tn_phone_expand(span, Language::de, "plus");
}

}  // namespace txnorm

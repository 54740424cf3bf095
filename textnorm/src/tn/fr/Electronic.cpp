#include "textnorm/src/tn/fr/Electronic.h"

#include "textnorm/src/tn/shared/SpellPieces.h"
#include "textnorm/src/tn/shared/TnFamilies.h"

namespace txnorm {
namespace {

constexpr WrittenSpoken FR_ELECTRONIC_SYMBOLS[] = {
    {"-", "tiret"}, {"/", "barre oblique"}, {":", "deux-points"}, {"_", "tiret bas"}, {"~", "tilde"}};

constexpr SchemeReadings FR_SCHEMES = {"h t t p s deux-points barre oblique barre oblique",
                                       "h t t p deux-points barre oblique barre oblique"};

}  // namespace

std::string tn_fr_electronic_symbols(std::string_view text) {
  return tn_spell_symbols(text, FR_ELECTRONIC_SYMBOLS, Language::fr);
}

std::vector<std::string> tn_fr_spell_pieces(const std::vector<std::string_view>& pieces) {
  return spell_pieces(pieces, &tn_fr_electronic_symbols);
}

std::string tn_fr_spell_address(std::string_view text) {
  return spell_dotted(text, &tn_fr_electronic_symbols, " point ");
}

std::optional<std::string> tn_fr_electronic_expand(std::string_view span) {
  return tn_electronic_address(span, " arobase ", FR_SCHEMES, &tn_fr_spell_address);
}

}  // namespace txnorm

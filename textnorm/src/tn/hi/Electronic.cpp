#include "textnorm/src/tn/hi/Electronic.h"

#include "textnorm/src/tn/shared/SpellPieces.h"
#include "textnorm/src/tn/shared/TnFamilies.h"

namespace txnorm {
namespace {

constexpr WrittenSpoken HI_ELECTRONIC_SYMBOLS[] = {
    {":", "colon"}, {"_", "underscore"}, {"~", "tilde"}, {"-", "dash"}, {"/", "slash"}};

constexpr SchemeReadings HI_SCHEMES = {"h t t p s colon slash slash", "h t t p colon slash slash"};

}  // namespace

std::string tn_hi_spell_piece(std::string_view piece) {
  return tn_spell_symbols(piece, HI_ELECTRONIC_SYMBOLS, Language::hi);
}

std::vector<std::string> tn_hi_spell_pieces(const std::vector<std::string_view>& pieces) {
  return spell_pieces(pieces, &tn_hi_spell_piece);
}

std::string tn_hi_spell_address(std::string_view text) { return spell_dotted(text, &tn_hi_spell_piece, " dot "); }

std::optional<std::string> tn_hi_electronic_expand(std::string_view span) {
  return tn_electronic_address(span, " at ", HI_SCHEMES, &tn_hi_spell_address);
}

std::vector<std::string> tn_hi_phone_groups(std::string_view text) { return tn_phone_groups(text); }

std::optional<std::string> tn_hi_telephone_expand(std::string_view span) {
  return tn_phone_expand(span, Language::hi, "plus");
}

}  // namespace txnorm

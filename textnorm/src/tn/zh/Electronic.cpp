#include "textnorm/src/tn/zh/Electronic.h"

#include "textnorm/src/tn/shared/SpellPieces.h"
#include "textnorm/src/tn/shared/TnFamilies.h"

namespace txnorm {
namespace {

constexpr WrittenSpoken ZH_ELECTRONIC_SYMBOLS[] = {
    {"-", "gang"}, {"/", "xie gang"}, {":", "mao hao"}, {"_", "xia hua xian"}, {"~", "bo lang hao"}};

constexpr SchemeReadings ZH_SCHEMES = {"h t t p s mao hao xie gang xie gang", "h t t p mao hao xie gang xie gang"};

}  // namespace

std::string tn_zh_electronic_symbols(std::string_view text) {
  return tn_spell_symbols(text, ZH_ELECTRONIC_SYMBOLS, Language::zh);
}

std::vector<std::string> tn_zh_spell_pieces(const std::vector<std::string_view>& pieces) {
  return spell_pieces(pieces, &tn_zh_electronic_symbols);
}

std::string tn_zh_electronic_spell(std::string_view text) {
  return spell_dotted(text, &tn_zh_electronic_symbols, " dian ");
}

std::optional<std::string> tn_zh_electronic_expand(std::string_view span) {
  return tn_electronic_address(span, " at ", ZH_SCHEMES, &tn_zh_electronic_spell);
}

}  // namespace txnorm

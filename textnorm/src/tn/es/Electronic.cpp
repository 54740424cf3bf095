#include "textnorm/src/tn/es/Electronic.h"

#include "textnorm/src/lib/Text.h"
#include "textnorm/src/tn/shared/SpellPieces.h"
#include "textnorm/src/tn/shared/TnFamilies.h"
#include "textnorm/src/tn/shared/TnTextHelpers.h"

namespace txnorm {
namespace {

constexpr WrittenSpoken ES_ELECTRONIC_SYMBOLS[] = {
    {":", "dos puntos"}, {"_", "guion bajo"}, {"~", "tilde"}, {"-", "guion"}, {"/", "barra"}};

constexpr SchemeReadings ES_SCHEMES = {"h t t p s dos puntos barra barra", "h t t p dos puntos barra barra"};

}  // namespace

std::string tn_es_electronic_symbols(std::string_view text) {
  return tn_spell_symbols(text, ES_ELECTRONIC_SYMBOLS, Language::es);
}

std::vector<std::string> tn_es_spell_pieces(const std::vector<std::string_view>& pieces) {
  return spell_pieces(pieces, &tn_es_electronic_symbols);
}

std::string tn_es_spell_dotted(std::string_view text) { return spell_dotted(text, &tn_es_electronic_symbols, " punto "); }

std::optional<std::string> tn_es_electronic_expand(std::string_view span) {
  std::string_view t = trim_span(span);
  if (t.empty()) return std::nullopt;
  if (t.find('@') != std::string_view::npos) {
    std::vector<std::string_view> sides = split_on(t, '@');
    if (sides.size() != 2 || sides[0].empty() || sides[1].empty()) return std::nullopt;
    return concat({tn_es_spell_dotted(sides[0]), " arroba ", tn_es_spell_dotted(sides[1])});
  }
  return tn_web_address(t, ES_SCHEMES, &tn_es_spell_dotted);
}

std::vector<std::string> es_phone_digit_groups(std::string_view text) { return tn_phone_groups(text); }

std::optional<std::string> tn_es_telephone_expand(std::string_view span) {
  return tn_phone_expand(span, Language::es, "mas");
}

}  // namespace txnorm

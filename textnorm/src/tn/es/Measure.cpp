#include "textnorm/src/tn/es/Measure.h"

#include <cstdint>

#include "textnorm/src/lib/RuleHelpers.h"
#include "textnorm/src/lib/Text.h"
#include "textnorm/src/tn/en/Mod.h"
#include "textnorm/src/tn/es/Mod.h"
#include "textnorm/src/tn/es/Tables.h"
#include "textnorm/src/tn/shared/TnFamilies.h"
#include "textnorm/src/tn/shared/TnTextHelpers.h"

namespace txnorm {
namespace {

std::optional<std::string> read_with_unit(std::string_view t, std::string_view symbol, const UnitNames& names) {
  auto number = tn_measure_number(t, symbol);
  if (!number) return std::nullopt;
  bool negative = number->negative;
  const std::string& kept = number->kept;
  std::string_view d = kept;
  std::size_t cut = d.find(',');
  if (cut == std::string_view::npos) cut = d.find('.');
  std::string_view sign = negative ? "menos " : "";
  if (cut == std::string_view::npos) {
    auto value = en_parse_digits_i64(d);
    if (!value) return std::nullopt;
    std::string words = tn_es_shorten_uno(concat({sign, tn_es_number_to_words(*value)}));
    return concat({words, " ", *value == 1 ? names.singular : names.plural});
  }
  if (d.find(d[cut], cut + 1) != std::string_view::npos) return std::nullopt;
  std::string_view whole = d.substr(0, cut);
  std::optional<std::int64_t> value = whole.empty() ? std::optional<std::int64_t>(0) : en_parse_digits_i64(whole);
  if (!value) return std::nullopt;
  return concat({sign, tn_es_number_to_words(*value), " coma ", es_digits_spoken(d.substr(cut + 1)), " ",
                 names.plural});
}

}  // namespace

bool es_unit_fits_end(std::string_view text, std::string_view symbol) { return tn_unit_fits_end(text, symbol); }

std::optional<std::string> tn_es_measure_expand(std::string_view span) {
  return tn_measure_expand(span, TN_ES_MEASURE_UNITS(), &read_with_unit);
}

}  // namespace txnorm

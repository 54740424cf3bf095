#include "textnorm/src/tn/de/Measure.h"

#include <cstdint>

#include "textnorm/src/lib/Text.h"
#include "textnorm/src/lib/WordTables.h"
#include "textnorm/src/tn/de/Mod.h"
#include "textnorm/src/tn/en/Mod.h"
#include "textnorm/src/tn/shared/TnFamilies.h"
#include "textnorm/src/tn/shared/TnTextHelpers.h"

namespace txnorm {
namespace {

std::optional<std::string> read_with_unit(std::string_view t, std::string_view symbol, const UnitNames& names) {
  auto quantity = tn_measure_quantity(t, symbol);
  if (!quantity) return std::nullopt;
  std::string_view sign = quantity->negative ? "minus " : "";
  if (!quantity->has_fraction && quantity->whole == 1) return concat({sign, "ein ", names.singular});
  auto words = tn_de_number_to_words(quantity->whole);
  if (!words) return std::nullopt;
  if (quantity->has_fraction) {
    return concat({sign, *words, " komma ", tn_de_digit_words(quantity->fraction), " ", names.plural});
  }
  return concat({sign, *words, " ", names.plural});
}

}  // namespace

bool tn_de_unit_matches(std::string_view text, std::string_view symbol) { return tn_unit_fits_end(text, symbol); }

std::optional<std::string> tn_de_measure_expand(std::string_view span) {
  return tn_measure_expand(span, tn_de_unit_words(), &read_with_unit);
}

}  // namespace txnorm

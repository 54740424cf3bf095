#include "textnorm/src/tn/fr/Measure.h"

#include "textnorm/src/lib/Text.h"
#include "textnorm/src/tn/fr/Mod.h"
#include "textnorm/src/tn/fr/Tables.h"
#include "textnorm/src/tn/shared/TnFamilies.h"

namespace txnorm {
namespace {

std::optional<std::string> read_with_unit(std::string_view t, std::string_view symbol, const UnitNames& names) {
  return tn_measure_reading(FR_NUMBER_READING, t, symbol, names.singular, names.plural);
}

}  // namespace

bool tn_fr_unit_matches(std::string_view text, std::string_view symbol) { return tn_unit_fits_end(text, symbol); }

std::optional<std::string> tn_fr_measure_expand(std::string_view span) {
  return tn_measure_expand(span, TN_FR_MEASURE_UNITS(), &read_with_unit);
}

}  // namespace txnorm

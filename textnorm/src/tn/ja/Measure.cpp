#include "textnorm/src/tn/ja/Measure.h"

#include "textnorm/src/lib/WordTables.h"
#include "textnorm/src/tn/ja/Mod.h"
#include "textnorm/src/tn/shared/TnFamilies.h"

namespace txnorm {
namespace {

std::optional<std::string> read_with_unit(std::string_view t, std::string_view symbol, const std::string& reading) {
  return tn_measure_reading(JA_NUMBER_READING, t, symbol, reading, reading);
}

}  // namespace

bool tn_ja_unit_matches(std::string_view text, std::string_view symbol) { return tn_unit_fits_end(text, symbol); }

std::optional<std::string> tn_ja_measure_expand(std::string_view span) {
  return tn_measure_expand(span, tn_ja_unit_words(), &read_with_unit);
}

}  // namespace txnorm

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
  auto number = tn_measure_number(t, symbol);
  if (!number) return std::nullopt;
  bool negative = number->negative;
  const std::string& kept = number->kept;
  std::size_t cut = kept.find(',');
  if (cut == std::string::npos) cut = kept.find('.');
  std::string_view sign = negative ? "minus " : "";
  if (cut != std::string::npos) {
    std::string_view whole = std::string_view(kept).substr(0, cut);
    std::optional<std::int64_t> value = whole.empty() ? std::optional<std::int64_t>(0) : en_parse_digits_i64(whole);
    if (!value) return std::nullopt;
    auto words = tn_de_number_to_words(*value);
    if (!words) return std::nullopt;
    return concat({sign, *words, " komma ", tn_de_digit_words(std::string_view(kept).substr(cut + 1)), " ",
                   names.plural});
  }
  auto value = en_parse_digits_i64(kept);
  if (!value) return std::nullopt;
  if (*value == 1) return concat({sign, "ein ", names.singular});
  auto words = tn_de_number_to_words(*value);
  if (!words) return std::nullopt;
  return concat({sign, *words, " ", names.plural});
}

}  // namespace

bool tn_de_unit_matches(std::string_view text, std::string_view symbol) { return tn_unit_fits_end(text, symbol); }

std::optional<std::string> tn_de_measure_expand(std::string_view span) {
  return tn_measure_expand(span, tn_de_unit_words(), &read_with_unit);
}

}  // namespace txnorm

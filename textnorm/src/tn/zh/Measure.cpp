#include "textnorm/src/tn/zh/Measure.h"

#include "textnorm/src/lib/Text.h"
#include "textnorm/src/tn/en/Mod.h"
#include "textnorm/src/tn/shared/TnFamilies.h"
#include "textnorm/src/tn/zh/Mod.h"
#include "textnorm/src/tn/zh/Tables.h"

namespace txnorm {
namespace {

// "50%", "-2.5%": the number after "bai fen zhi".
std::optional<std::string> percent(std::string_view t) {
  if (t.empty() || t.back() != '%') return std::nullopt;
  std::string_view body = trim(t.substr(0, t.size() - 1));
  bool negative = body.starts_with('-');
  if (negative) body = trim(body.substr(1));
  std::string number;
  if (std::size_t dot = body.find('.'); dot != std::string_view::npos) {
    std::string_view whole = body.substr(0, dot), fraction = body.substr(dot + 1);
    if (!en_all_digits(fraction)) return std::nullopt;
    auto value = en_parse_digits_i64(whole);
    if (!value) return std::nullopt;
    number = tn_point_words(ZH_NUMBER_READING, false, *value, fraction);
  } else {
    auto value = en_parse_digits_i64(body);
    if (!value) return std::nullopt;
    number = tn_zh_number_to_words(*value);
  }
  return concat({negative ? "fu " : "", "bai fen zhi ", number});
}

std::optional<std::string> read_with_unit(std::string_view t, std::string_view key, const std::string& word) {
  return tn_measure_reading(ZH_NUMBER_READING, t, key, word, word, ".");
}

}  // namespace

bool tn_zh_unit_fits(std::string_view text, std::string_view key) { return tn_unit_fits_end(text, key); }

std::optional<std::string> tn_zh_measure_expand(std::string_view span) {
  std::string_view t = trim_span(span);
  if (auto answer = percent(t)) return answer;
  return tn_measure_expand(t, TN_ZH_MEASURE_UNITS(), &read_with_unit);
}

}  // namespace txnorm

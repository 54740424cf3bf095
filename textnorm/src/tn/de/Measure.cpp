#include "textnorm/src/tn/de/Measure.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "textnorm/src/lib/Text.h"
#include "textnorm/src/lib/WordTables.h"
#include "textnorm/src/tn/de/Mod.h"
#include "textnorm/src/tn/en/Mod.h"
#include "textnorm/src/tn/shared/TnTextHelpers.h"

namespace txnorm {
namespace {

std::optional<std::string> read_with_unit(std::string_view t, std::string_view symbol, const UnitNames& names) {
  std::string_view num = trim(t.substr(0, t.size() - symbol.size()));
  if (num.empty()) return std::nullopt;
  bool negative = num.front() == '-';
  if (negative) num = trim(num.substr(1));
  std::string kept = keep_number_chars(num);
  if (kept.empty()) return std::nullopt;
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

bool tn_de_unit_matches(std::string_view text, std::string_view symbol) {
  if (!text.ends_with(symbol)) return false;
  if (text.size() == symbol.size()) return true;
  char before = text[text.size() - symbol.size() - 1];
  if (symbol.size() == 1 && is_ascii_letter(symbol[0])) return before == ' ';
  return before == ' ' || is_ascii_digit(before);
}

std::optional<std::string> tn_de_measure_expand(std::string_view span) {
  std::string_view t = trim_span(span);
  if (t.empty()) return std::nullopt;
  std::vector<std::pair<std::string, const UnitNames*>> candidates;
  for (const auto& [symbol, names] : tn_de_unit_words()) {
    if (tn_de_unit_matches(t, symbol)) candidates.emplace_back(symbol, &names);
  }
  for (const auto& [symbol, names] : sort_by_key_length_desc(std::move(candidates))) {
    if (auto answer = read_with_unit(t, symbol, *names)) return answer;
  }
  return std::nullopt;
}

}  // namespace txnorm

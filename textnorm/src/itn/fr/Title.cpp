#include "textnorm/src/itn/fr/Title.h"

#include "textnorm/src/itn/fr/FrText.h"

namespace txnorm {

const std::unordered_map<std::string_view, std::string_view>& ITN_FR_TITLES() {
  // The superscripts are modifier letters: ʳ U+02B3, ᵉ U+1D49, ˢ U+02E2,
  // ᵐ U+1D50, ˡ U+02E1.
  static const std::unordered_map<std::string_view, std::string_view> table{
      {"docteur", "D\u02B3"},
      {"docteures", "D\u02B3\u1D49\u02E2"},
      {"monsieur", "M."},
      {"messieurs", "MM."},
      {"madame", "M\u1D50\u1D49"},
      {"mesdames", "M\u1D50\u1D49\u02E2"},
      {"mademoiselle", "M\u02E1\u02E1\u1D49"},
      {"mademoiselles", "M\u02E1\u02E1\u1D49\u02E2"},
  };
  return table;
}

std::optional<std::string> itn_fr_title_tag(std::string_view span) {
  std::string_view text = fr::lowered_span(span);
  if (text.size() > 13) return std::nullopt;  // "mademoiselles" is the longest
  const auto& titles = ITN_FR_TITLES();
  if (auto found = titles.find(text); found != titles.end()) return std::string(found->second);
  return std::nullopt;
}

}  // namespace txnorm

#include "textnorm/src/itn/zh/WordTable.h"

#include <algorithm>

#include "textnorm/src/lib/Text.h"

namespace txnorm {

const std::array<std::pair<std::string_view, std::string_view>, 20>& itn_zh_abbreviations_by_length() {
  static const auto ordered = [] {
    auto pairs = ITN_ZH_ABBREVIATIONS;
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    return pairs;
  }();
  return ordered;
}

std::string itn_zh_word_table_tag(std::string_view text) {
  std::string out(text);
  for (const auto& [long_form, short_form] : itn_zh_abbreviations_by_length()) {
    if (out.find(long_form) != std::string::npos) out = replace_all(out, long_form, short_form);
  }
  return out;
}

}  // namespace txnorm

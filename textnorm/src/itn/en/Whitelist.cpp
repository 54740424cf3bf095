#include "textnorm/src/itn/en/Whitelist.h"

#include "textnorm/src/itn/en/EnText.h"
#include "textnorm/src/itn/en/Tables.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {

const std::vector<WhitelistEntry>& ITN_EN_WHITELIST() {
  static const std::vector<WhitelistEntry> entries = [] {
    // Letter-by-letter terms that would be misread inside a longer span.
    constexpr std::string_view kWholeSpanOnly[] = {"p c i e x eight", "cat five e", "c u d n n", "r t x"};
    std::vector<WhitelistEntry> out;
    for (const auto& [spoken, written] : EN_WHITELIST_PHRASES()) {
      bool whole = false;
      for (std::string_view w : kWholeSpanOnly) whole = whole || spoken == w;
      out.push_back({spoken, written, whole});
    }
    return out;
  }();
  return entries;
}

std::optional<std::string> itn_en_whitelist_tag(std::string_view span) {
  if (en::is_ascii(span)) {
    thread_local en::PrefixMissMemo no_phrase;
    const std::size_t trimmed_size = en::trim(span).size();
    bool any = false;
    for (const WhitelistEntry& entry : ITN_EN_WHITELIST()) {
      any = any || (entry.whole_span_only && trimmed_size == entry.spoken.size());
    }
    if (!any && !no_phrase.covers(span)) {
      en::LowerAscii lowered(span);
      for (const WhitelistEntry& entry : ITN_EN_WHITELIST()) {
        any = any || (!entry.whole_span_only && lowered.contains(entry.spoken));
      }
      if (!any) no_phrase.remember(span);
    }
    if (!any) return std::nullopt;
  }
  const std::string probe = lower_full(span);
  const std::string_view trimmed_probe = en::trim(probe);
  std::string working(span);
  bool applied = false;
  for (const WhitelistEntry& entry : ITN_EN_WHITELIST()) {
    if (entry.whole_span_only) {
      if (trimmed_probe == entry.spoken) return std::string(entry.written);
      continue;
    }
    if (!en::contains(probe, entry.spoken)) continue;
    applied = true;
    // An earlier row may have rewritten the occurrence: the row still counts.
    std::size_t at = en::ascii_ifind(working, entry.spoken);
    if (at == std::string::npos) continue;
    std::string replacement(entry.written);
    if (working[at] >= 'A' && working[at] <= 'Z' && replacement[0] >= 'a' && replacement[0] <= 'z') {
      replacement[0] = static_cast<char>(replacement[0] - 'a' + 'A');
    }
    working.replace(at, entry.spoken.size(), replacement);
  }
  if (!applied) return std::nullopt;
  return working;
}

}  // namespace txnorm

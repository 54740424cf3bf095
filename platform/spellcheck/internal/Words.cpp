#include "platform/spellcheck/internal/Words.h"

#include "text/Unicode.h"

namespace zorel::platform::spellcheck_internal {

std::vector<Word> words(std::string_view text, std::size_t startingAt) {
  std::vector<Word> out;
  if (startingAt >= text.size()) return out;
  const auto chars = text::graphemes(text.substr(startingAt));
  auto isApostrophe = [](std::string_view ch) { return ch == "'" || ch == "\xE2\x80\x99"; };
  std::size_t k = 0;
  while (k < chars.size()) {
    if (!text::isLetterOrNumber(chars[k])) {
      ++k;
      continue;
    }
    Word w;
    w.offset = static_cast<std::size_t>(chars[k].data() - text.data());
    w.digitsOnly = true;
    std::size_t end = k;
    while (end < chars.size()) {
      if (text::isLetterOrNumber(chars[end])) {
        if (!text::isNumber(chars[end])) w.digitsOnly = false;
        ++end;
      } else if (isApostrophe(chars[end]) && end + 1 < chars.size() && text::isLetterOrNumber(chars[end + 1])) {
        ++end;
      } else {
        break;
      }
    }
    const std::size_t last = static_cast<std::size_t>(chars[end - 1].data() - text.data()) + chars[end - 1].size();
    w.length = last - w.offset;
    out.push_back(w);
    k = end;
  }
  return out;
}

}  // namespace zorel::platform::spellcheck_internal

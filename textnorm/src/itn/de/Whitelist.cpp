#include "textnorm/src/itn/de/Whitelist.h"

#include <cstddef>

#include "textnorm/src/itn/de/DeText.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

// Lower-casing never adds or removes a blank (U+0020), so the k-th blank of
// the lower-cased text is the k-th blank of the spoken text: positions next to
// a blank carry over even when lower-casing changed the length of a letter.
std::size_t blank_number(std::string_view text, std::size_t at) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < at; ++i) n += text[i] == ' ';
  return n;
}

std::size_t blank_position(std::string_view text, std::size_t number) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ' && number-- == 0) return i;
  }
  return text.size();
}

}  // namespace

std::optional<std::string> itn_de_whitelist_tag(std::string_view span) {
  const std::string_view spoken = trim(span);
  const std::string lowered = de::lower_cached(spoken);
  const std::string_view l = lowered;
  for (const auto& [key, value] : ITN_DE_WHITELIST()) {
    if (l == key) return value;
    if (l.size() > key.size() && l.starts_with(key) && l[key.size()] == ' ') {
      std::size_t blank = blank_position(spoken, blank_number(l, key.size()));
      return value + " " + std::string(trim_start(spoken.substr(blank)));
    }
    const std::string bounded = " " + key + " ";
    if (std::size_t at = l.find(bounded); at != std::string_view::npos) {
      std::size_t open = blank_position(spoken, blank_number(l, at));
      std::size_t close = blank_position(spoken, blank_number(l, at + bounded.size() - 1));
      return std::string(spoken.substr(0, open)) + " " + value + " " + std::string(spoken.substr(close + 1));
    }
    if (l.size() > key.size() && l.ends_with(key) && l[l.size() - key.size() - 1] == ' ') {
      std::size_t open = blank_position(spoken, blank_number(l, l.size() - key.size() - 1));
      return std::string(spoken.substr(0, open)) + " " + value;
    }
  }
  return std::nullopt;
}

}  // namespace txnorm

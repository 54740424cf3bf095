#include "textnorm/src/itn/es/Whitelist.h"

#include <array>

#include "textnorm/src/itn/es/EsText.h"

namespace txnorm {
namespace {

bool is_boundary(char c) { return c == ' ' || c == ',' || c == '.'; }

// True when some spoken form starts at the text's start or after a boundary
// byte: an occurrence that counts has to start there. One pass over the text.
bool may_hold_phrase(std::string_view text, const es::SpokenWrittenPairs& pairs) {
  static const std::array<bool, 256> kFirst = [&] {
    std::array<bool, 256> first{};
    for (const auto& pair : pairs) first[static_cast<unsigned char>(pair.first[0])] = true;
    return first;
  }();
  for (std::size_t at = 0; at < text.size(); ++at) {
    if ((at > 0 && !is_boundary(text[at - 1])) || !kFirst[static_cast<unsigned char>(text[at])]) continue;
    std::string_view rest = text.substr(at);
    for (const auto& pair : pairs) {
      if (pair.first[0] == text[at] && rest.starts_with(pair.first)) return true;
    }
  }
  return false;
}

}  // namespace

std::optional<std::string> itn_es_whitelist_tag(std::string_view span) {
  const std::string& text = es::prepare(span);
  const auto& pairs = ITN_ES_WHITELIST();
  if (!may_hold_phrase(text, pairs)) return std::nullopt;
  for (const auto& [spoken, written] : pairs) {
    if (text == spoken) return written;
  }
  for (const auto& [spoken, written] : pairs) {
    for (std::size_t at = text.find(spoken); at != std::string::npos; at = text.find(spoken, at + 1)) {
      std::size_t end = at + spoken.size();
      bool starts = at == 0 || is_boundary(text[at - 1]);
      bool ends = end == text.size() || is_boundary(text[end]);
      if (starts && ends) return text.substr(0, at) + written + text.substr(end);
    }
  }
  return std::nullopt;
}

}  // namespace txnorm

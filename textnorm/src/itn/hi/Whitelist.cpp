#include "textnorm/src/itn/hi/Whitelist.h"

#include <array>
#include <utility>
#include <vector>

#include "textnorm/src/itn/hi/HiText.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

// (spoken, written) in matching order; every spoken form is one word.
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kWhitelist = {{
    {"श्रीमान", "श्री."},
    {"श्रीमती", "स्मि."},
    {"मास्टर", "मा."},
    {"डॉक्टर", "डॉ."},
    {"कुमारी", "कु."},
    {"पाव", "१/४"},
    {"आधा", "१/२"},
}};

}  // namespace

std::string itn_hi_whitelist_tag(std::string_view text) {
  std::vector<std::string_view> tokens = hi::split_tokens(text);
  if (tokens.empty()) return std::string(text);
  hi::Pieces out;
  out.reserve(tokens.size());
  for (std::string_view token : tokens) {
    std::string_view written = token;
    for (const auto& [spoken, w] : kWhitelist) {
      if (spoken == token) {
        written = w;
        break;
      }
    }
    out.emplace_back(written);
  }
  return hi::join(out);
}

}  // namespace txnorm

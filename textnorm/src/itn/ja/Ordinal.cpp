#include "textnorm/src/itn/ja/Ordinal.h"

#include "textnorm/src/itn/ja/Cardinal.h"
#include "textnorm/src/itn/ja/Date.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

constexpr char32_t kPrefix = U'第';

// Appends a numeral run as plain digits when it parses, else unchanged.
void append_run(std::string& out, std::u32string_view run) {
  if (auto v = itn_ja_cardinal_value(run)) {
    out += std::to_string(*v);
  } else {
    out += from_code_points(run);
  }
}

std::string prefix_step(std::string_view text) {
  std::u32string chars = to_code_points(text);
  std::u32string_view c(chars);
  std::string out;
  out.reserve(text.size());
  std::size_t rest = 0;
  for (std::size_t at = c.find(kPrefix, rest); at != std::u32string_view::npos; at = c.find(kPrefix, rest)) {
    out += from_code_points(c.substr(rest, at + 1 - rest));
    std::size_t end = itn_ja_numeral_run_end(c, at + 1);
    if (end > at + 1) append_run(out, c.substr(at + 1, end - at - 1));
    rest = end;
  }
  out += from_code_points(c.substr(rest));
  return out;
}

}  // namespace

std::string itn_ja_ordinal_tag(std::string_view text) {
  return prefix_step(itn_ja_number_before_marker(text, "番目"));
}

}  // namespace txnorm

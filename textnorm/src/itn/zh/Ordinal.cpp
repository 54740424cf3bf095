#include "textnorm/src/itn/zh/Ordinal.h"

#include "textnorm/src/itn/zh/Cardinal.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {

std::string itn_zh_ordinal_tag(std::string_view text) {
  std::u32string chars = to_code_points(text);
  std::u32string_view c(chars);
  std::string out;
  out.reserve(text.size());
  std::size_t rest = 0;
  for (std::size_t at = c.find(U'第', rest); at != std::u32string_view::npos; at = c.find(U'第', rest)) {
    out += from_code_points(c.substr(rest, at + 1 - rest));
    std::size_t end = itn_zh_numeral_run_end(c, at + 1);
    if (end > at + 1) {
      std::u32string_view run = c.substr(at + 1, end - at - 1);
      if (auto written = itn_zh_ordinal_number(run)) {
        out += *written;
      } else {
        out += from_code_points(run);
      }
    }
    rest = end;
  }
  out += from_code_points(c.substr(rest));
  return out;
}

}  // namespace txnorm

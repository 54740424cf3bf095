// English whitelist: fixed spoken phrases to their written forms ("doctor" ->
// "dr.", "for example" -> "e.g."), most replaced wherever they stand in the
// span, a few letter-by-letter terms only as the whole span.
// Thread-safe: the list is built once on first use, then only read.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace txnorm {

struct WhitelistEntry {
  std::string_view spoken;
  std::string_view written;
  bool whole_span_only;
};

// The whitelist phrases in the order they are applied.
const std::vector<WhitelistEntry>& ITN_EN_WHITELIST();

std::optional<std::string> itn_en_whitelist_tag(std::string_view span);

}  // namespace txnorm

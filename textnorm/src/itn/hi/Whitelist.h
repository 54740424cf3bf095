// Hindi whitelist: titles written as their abbreviation (डॉक्टर -> डॉ.) and the
// words for a quarter and a half as fraction signs, before any number is read.
// Thread-safe: pure function over a constant table.
#pragma once

#include <string>
#include <string_view>

namespace txnorm {

std::string itn_hi_whitelist_tag(std::string_view text);

}  // namespace txnorm

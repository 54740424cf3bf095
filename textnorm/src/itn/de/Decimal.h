// German decimals with a decimal comma: "drei komma eins vier" -> "3,14",
// "minus null komma fünf" -> "-0,5", "zwei komma fünf millionen" -> "2,5
// millionen"; without "komma", a number before a large scale word keeps the
// word ("zwei millionen" -> "2 millionen").
// Thread-safe: pure function.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

std::optional<std::string> itn_de_decimal_tag(std::string_view span);

}  // namespace txnorm

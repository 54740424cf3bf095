// French dates, the month name kept as spoken: "quinze août" -> "15 août",
// "premier janvier deux mille vingt-quatre" -> "1ᵉʳ janvier 2024".
// Thread-safe: no state.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

std::optional<std::string> itn_fr_date_tag(std::string_view span);

}  // namespace txnorm

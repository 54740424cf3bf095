// Hindi dates, written to spoken in romanised Hindi with the day as a
// cardinal: "5th January 2024" and "January 5, 2024" -> "paanch janvari do
// hazaar chaubees", "5/1/2024" (day, month, year), "1990s" -> "ek hazaar nau
// sau nabbe ka dashak".
// Thread-safe: pure functions over constant tables.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

std::optional<std::string> tn_hi_date_expand(std::string_view span);

}  // namespace txnorm

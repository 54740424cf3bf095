// Hindi dates: the numbers of spoken dates, years, year ranges and era markers
// in Devanagari digits, month names kept as words (पाँच जनवरी दो हजार चौबीस ->
// ५ जनवरी, २०२४; सन उन्नीस सौ सैंतालीस -> सन १९४७; पाँच सौ ईसा पूर्व -> ५०० ई.पू.).
// Thread-safe: pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace txnorm {

bool itn_hi_is_month(std::string_view word);

// The written era marker at `position` (ईसा पूर्व -> ई.पू., ईसवी/ईस्वी -> ई.)
// and the position after it.
std::optional<std::pair<std::string_view, std::size_t>> itn_hi_era_marker(
    const std::vector<std::string_view>& tokens, std::size_t position);

// The value of the longest run of number-like words at `position` and the
// position after it; nothing when the run is empty or does not parse whole.
std::optional<std::pair<std::int64_t, std::size_t>> itn_hi_number_run(const std::vector<std::string_view>& tokens,
                                                                       std::size_t position);

std::string itn_hi_date_tag(std::string_view text);

}  // namespace txnorm

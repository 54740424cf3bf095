// Hindi clock times and durations with Devanagari digits and ASCII colons
// (पाँच बजे -> ५:००, साढ़े तीन बजे -> ३:३०, पौने चार बजे -> ३:४५,
// पाँच बजकर दस मिनट -> ५:१०, दस मिनट बीस सेकंड -> ००:१०:२०).
// Thread-safe: pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace txnorm {

// A run of number-like words at `position` directly followed by a word that
// passes `is_unit`: its value and the position after the unit word.
std::optional<std::pair<std::int64_t, std::size_t>> itn_hi_number_before_unit(
    const std::vector<std::string_view>& tokens, std::size_t position, bool (*is_unit)(std::string_view));

// At least two Devanagari digits (5 -> ०५).
std::string itn_hi_two_digit(std::int64_t value);

std::string itn_hi_time_tag(std::string_view text);

}  // namespace txnorm

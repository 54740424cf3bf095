// Hindi fractions with Devanagari digits and a slash: X बटा Y (तीन बटा चार ->
// ३/४), mixed numbers with सही (दो सही तीन बटा चार -> २ ३/४), आधा and पाव,
// चौथाई and तिहाई after a number, and the fraction words when they stand for
// a fraction (ढाई -> २ १/२, साढ़े तीन -> ३ १/२) rather than open a larger number.
// Thread-safe: pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace txnorm {

// बजे, बजकर, बजके, घंटा, घंटे: a fraction word before one belongs to a time.
bool itn_hi_is_time_word(std::string_view word);

// The form X बटा Y at `position`: the written fraction and the tokens it took.
std::optional<std::pair<std::string, std::size_t>> itn_hi_parse_bata_fraction(
    const std::vector<std::string_view>& tokens, std::size_t position);

// True when the run of number-like words at `position` holds a scale word.
bool itn_hi_run_has_scale(const std::vector<std::string_view>& tokens, std::size_t position);

std::string itn_hi_fraction_tag(std::string_view text);

}  // namespace txnorm

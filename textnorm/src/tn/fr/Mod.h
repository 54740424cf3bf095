// French written-to-spoken number words and the rules that read
// abbreviations, telephone numbers, ordinals, decimals and plain numbers.
//
// Words are lower-case ASCII without accents ("zero", "deuxieme"); hyphens join
// tens and units inside one word ("quatre-vingt-dix-neuf") and "et" stands as
// its own word ("vingt et un"). The long scale names the groups ("milliard"
// 10^9, "billion" 10^12, "billiard" 10^15, "trillion" 10^18), so every 64-bit
// value has a reading.
// Thread-safe: pure functions over constant tables (the whitelist is built
// once on first use).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "textnorm/src/tn/shared/TnFamilies.h"

namespace txnorm {

// 0 -> "zero", -80 -> "moins quatre-vingts", 1200 -> "mille deux cent".
std::string tn_fr_number_to_words(std::int64_t value);
// 0 gives the empty text.
std::string tn_fr_positive_to_words(std::uint64_t value);
// One group 0..999; 0 gives the empty text. `plural_cents` writes "cents"
// for a whole number of hundreds ("deux cents"); it is set only for numbers
// below a thousand.
std::string tn_fr_below_thousand(std::uint32_t value, bool plural_cents);
// Every ASCII digit of the text as its word, single spaces between: "05" ->
// "zero cinq".
std::string tn_fr_digit_words(std::string_view text);
// 0 -> "zero", any other year its number words.
std::string tn_fr_year_words(std::uint32_t year);

// "moins" before a negative number, "virgule" for the decimal separator.
inline constexpr NumberReading FR_NUMBER_READING = {&tn_fr_number_to_words, "moins", "virgule", Language::fr};

// "M." -> "monsieur" (exact, case-sensitive).
std::optional<std::string> tn_fr_whitelist_expand(std::string_view span);
// "06 12 34 56 78" -> "zero six, un deux, trois quatre, cinq six, sept huit".
std::optional<std::string> tn_fr_telephone_expand(std::string_view span);
// Runs of digits ended by a space, "(", ")", "-" or "."; other characters are
// skipped without ending a run.
std::vector<std::string> tn_fr_phone_groups(std::string_view text);
// "1er" -> "premier", "1re" -> "premiere", "2nde" -> "seconde", "5e" -> "cinquieme".
std::optional<std::string> tn_fr_ordinal_expand(std::string_view span);
// "3,5" -> "trois virgule cinq", "2.5milliards" -> "deux virgule cinq milliards".
std::optional<std::string> tn_fr_decimal_expand(std::string_view span);
// "1 000 000" -> "un million", "-5" -> "moins cinq".
std::optional<std::string> tn_fr_cardinal_expand(std::string_view span);

}  // namespace txnorm

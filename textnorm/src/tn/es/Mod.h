// Spanish written-to-spoken number words and the rules that read
// abbreviations, clock times, ordinals, decimals and plain numbers.
//
// Words are lower-case ASCII without accents ("dieciseis", "millon"). A scale
// quotient of a thousand or more is read whole before the scale word (10^9 ->
// "mil millones"), so every 64-bit value has a reading.
// Thread-safe: pure functions over constant tables (the whitelist is built
// once on first use).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

// 0 -> "cero", -21 -> "menos veintiuno", 1001000 -> "un millon mil".
std::string tn_es_number_to_words(std::int64_t n);
// n >= 1; 0 gives the empty text.
std::string tn_es_positive_to_words(std::uint64_t n);
// 0..999; 0 gives the empty text, 100 "cien", 101 "ciento uno".
std::string tn_es_below_thousand(std::uint32_t n);
// The form before a masculine noun: "uno" -> "un", "veintiuno" -> "veintiun",
// "treinta y uno" -> "treinta y un".
std::string tn_es_shorten_uno(std::string_view words);

// "Dr." -> "doctor" (exact, case-sensitive).
std::optional<std::string> tn_es_whitelist_expand(std::string_view span);
// "15:30" -> "quince treinta", "3:00" -> "tres en punto", "0:00" -> "medianoche".
std::optional<std::string> tn_es_time_expand(std::string_view span);
std::string tn_es_time_words(std::uint32_t hour, std::uint32_t minute);
// "1.a" -> "primera", "2os" -> "segundo", "21.o" -> "veintiuno".
std::optional<std::string> tn_es_ordinal_expand(std::string_view span);
// "3,14" -> "tres coma uno cuatro", "1.5 mil millones" -> "uno coma cinco mil millones".
std::optional<std::string> tn_es_decimal_expand(std::string_view span);
// "12 345" -> "doce mil trescientos cuarenta y cinco", "-7" -> "menos siete".
std::optional<std::string> tn_es_cardinal_expand(std::string_view span);

// The scale words a decimal or an amount may end with, longest form first.
inline constexpr std::string_view ES_SCALE_WORDS[] = {"billones", "billon", "mil millones", "millones", "millon",
                                                      "mil"};

}  // namespace txnorm

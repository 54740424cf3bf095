// Spanish spoken times written with digits, keeping the article ("las tres y
// media" -> "las 3:30", "la una y cuarto de la tarde" -> "la 1:15 p.m.",
// "las doce menos cuarto" -> "las 11:45", "diez para las tres" -> "las 2:50").
// Thread-safe: pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

// An hour word: "un", "una", "uno" 1, "cero" 0, otherwise number words.
std::optional<__int128> itn_es_hour_value(std::string_view text);

// A minute phrase: "media" 30, "cuarto" and "un cuarto" 15, otherwise number words.
std::optional<__int128> itn_es_minute_value(std::string_view text);

// "las 3:05", "las 3" (no minutes, no day part), "las 3:00 p.m.", "las 3:30 p.m. UTC+2".
std::string itn_es_time_format(std::string_view article, __int128 hour, __int128 minutes,
                               const std::optional<std::string>& day_part,
                               const std::optional<std::string>& zone);

std::optional<std::string> itn_es_time_tag(std::string_view span);

}  // namespace txnorm

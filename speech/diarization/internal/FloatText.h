#pragma once
// Numbers in log lines and reasons: the shortest decimal text that reads back
// as the same 32-bit float, always with a fractional digit (1 -> "1.0",
// +infinity -> "inf").

#include <charconv>
#include <string>

namespace brannowick::diarization_detail {

inline std::string floatText(float value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}

} // namespace brannowick::diarization_detail

#pragma once
// Doubles in log lines: the shortest text that reads back to the same value,
// always with a fractional part or exponent ("48000.0", "0.3333333333333333").

#include <charconv>
#include <cmath>
#include <string>

namespace brannowick::internal {

inline std::string doubleText(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, end);
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

} // namespace brannowick::internal

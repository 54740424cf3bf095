#pragma once
// Small helpers of the diarizers' log lines: fixed-point numbers ("%.2f")
// and elapsed wall-clock seconds.

#include <chrono>
#include <cstdio>
#include <string>

namespace brannowick::offline_detail {

inline std::string fixed(double value, int digits) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", digits, value);
    return buffer;
}

inline double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace brannowick::offline_detail

#pragma once
// Small helpers of the decoder's contract messages.

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace brannowick::asr_internal {

// "[1, 1024, 100]".
inline std::string shapeList(const std::vector<int64_t>& shape) {
    std::string s = "[";
    for (std::size_t k = 0; k < shape.size(); ++k) s += (k ? ", " : "") + std::to_string(shape[k]);
    return s + "]";
}

// Whether a count or stride fits the 32-bit arguments of a vector copy.
inline bool fitsInt32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

} // namespace brannowick::asr_internal

#pragma once
// Reading model outputs, which are outside input: any element type the
// runtime produces (Float16 widened, padded strides honoured), never past the
// array's own elements.

#include "speech/foundation/ml/MultiArray.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace brannowick::offline_detail {

// The first min(count, array.count()) elements in row-major order as floats.
inline std::vector<float> readFloats(const ml::MultiArray& array, int64_t count) {
    const int64_t n = std::max<int64_t>(0, std::min(count, array.count()));
    std::vector<float> out(static_cast<std::size_t>(n));
    if (n == 0) return out;
    if (array.dataType() == ml::MultiArrayDataType::Float32 && array.isContiguous()) {
        std::memcpy(out.data(), array.data<float>(), static_cast<std::size_t>(n) * sizeof(float));
    } else {
        for (int64_t i = 0; i < n; ++i) out[static_cast<std::size_t>(i)] = static_cast<float>(array.value(i));
    }
    return out;
}

inline std::vector<float> readFloats(const ml::MultiArray& array) { return readFloats(array, array.count()); }

} // namespace brannowick::offline_detail

// Bulk half-precision widening against the scalar conversion: every one of
// the 65,536 values, at an odd byte offset, and a block large enough to be
// split over the worker pool.
#include "speech/foundation/ml/Float16.h"
#include "speech/foundation/ml/runtime/internal/HalfConvert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using brannowick::ml::halfToFloat;
using brannowick::ml::runtime::halvesToFloats;

namespace {

void expectSame(float got, uint16_t h) {
    const float want = halfToFloat(h);
    if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << std::hex << h;
        EXPECT_EQ(std::signbit(got), std::signbit(want)) << std::hex << h;
    } else {
        uint32_t a, b;
        std::memcpy(&a, &got, 4);
        std::memcpy(&b, &want, 4);
        EXPECT_EQ(a, b) << std::hex << h;
    }
}

TEST(HalfConvert, EveryValueAtAnOddOffsetMatchesTheScalarConversion) {
    const std::size_t n = 65536;
    std::vector<unsigned char> bytes(2 * n + 1);
    for (std::size_t k = 0; k < n; ++k) {
        bytes[1 + 2 * k] = static_cast<unsigned char>(k & 0xff);
        bytes[2 + 2 * k] = static_cast<unsigned char>(k >> 8);
    }
    // One short of a whole group too, so the scalar tail runs.
    for (const std::size_t count : {n, n - 1}) {
        std::vector<float> out(count);
        halvesToFloats(bytes.data() + 1, out.data(), count);
        for (std::size_t k = 0; k < count; ++k) expectSame(out[k], static_cast<uint16_t>(k));
    }
}

TEST(HalfConvert, LargeBlocksSplitOverTheCoresLeaveNothingOut) {
    const std::size_t n = (std::size_t{1} << 21) + 3;
    std::vector<uint16_t> h(n);
    for (std::size_t k = 0; k < n; ++k) h[k] = static_cast<uint16_t>((k * 2654435761u) >> 7);
    std::vector<float> out(n, -1.0f);
    halvesToFloats(h.data(), out.data(), n);
    for (std::size_t k = 0; k < n; k += 1 + k % 97) expectSame(out[k], h[k]);
    expectSame(out[n - 1], h[n - 1]);
}

} // namespace

#include "speech/foundation/ml/runtime/internal/HalfConvert.h"

#include "speech/foundation/ml/Float16.h"
#include "speech/foundation/ml/runtime/internal/WorkerPool.h"

#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace brannowick::ml::runtime {

namespace {

bool haveF16c() {
    static const bool ok = __builtin_cpu_supports("avx") && __builtin_cpu_supports("f16c");
    return ok;
}

// Widens the whole groups of eight; returns how many values it did.
__attribute__((target("avx,f16c"))) std::size_t widenF16c(const unsigned char* in, float* out, std::size_t n) {
    std::size_t k = 0;
    for (; k + 8 <= n; k += 8) _mm256_storeu_ps(out + k, _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * k))));
    return k;
}

void widen(const unsigned char* in, float* out, std::size_t n) {
    std::size_t k = haveF16c() ? widenF16c(in, out, n) : 0;
    for (; k < n; ++k) {
        uint16_t h;
        std::memcpy(&h, in + 2 * k, 2);
        out[k] = halfToFloat(h);
    }
}

} // namespace

void halvesToFloats(const void* in, float* out, std::size_t n) {
    const auto* bytes = static_cast<const unsigned char*>(in);
    constexpr std::size_t kChunk = std::size_t{1} << 16;
    if (n < 16 * kChunk) {
        widen(bytes, out, n);
        return;
    }
    const auto chunks = static_cast<int64_t>((n + kChunk - 1) / kChunk);
    WorkerPool::shared().parallelFor(chunks, 1, [&](int64_t begin, int64_t end) {
        for (int64_t c = begin; c < end; ++c) {
            const std::size_t first = static_cast<std::size_t>(c) * kChunk;
            widen(bytes + 2 * first, out + first, std::min(kChunk, n - first));
        }
    });
}

} // namespace brannowick::ml::runtime

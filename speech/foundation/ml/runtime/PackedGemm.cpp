#include "speech/foundation/ml/runtime/internal/PackedGemm.h"

#include "speech/foundation/ml/runtime/internal/WorkerPool.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace brannowick::ml::runtime {

namespace {

constexpr int64_t kPanel = PackedMatrix::kPanel;
// Rows of x per tile: 2 × kRows accumulators plus two weight vectors and a
// broadcast fit the 32 vector registers.
constexpr int kRows = 12;

thread_local std::vector<float> tlsPackedRows;

// One tile: mr rows of x (interleaved: for each k, mr values) against one
// weight panel over the whole depth K; writes `cols` (≤ kPanel) outputs per row.
template <int MR, bool Half>
__attribute__((target("avx512f,fma,f16c"))) void tile(const float* a, const void* panel, int64_t K, float* y, int64_t ldy, int cols,
                                                      const float* bias) {
    const auto m0 = static_cast<__mmask16>(cols >= 16 ? 0xFFFFu : (1u << cols) - 1u);
    const auto m1 = static_cast<__mmask16>(cols >= 32 ? 0xFFFFu : cols <= 16 ? 0u : (1u << (cols - 16)) - 1u);
    const __m512 init0 = bias ? _mm512_maskz_loadu_ps(m0, bias) : _mm512_setzero_ps();
    const __m512 init1 = bias ? _mm512_maskz_loadu_ps(m1, bias + 16) : _mm512_setzero_ps();
    __m512 acc0[MR], acc1[MR];
#pragma GCC unroll 16
    for (int r = 0; r < MR; ++r) {
        acc0[r] = init0;
        acc1[r] = init1;
    }
    for (int64_t k = 0; k < K; ++k) {
        __m512 w0, w1;
        if constexpr (Half) {
            const uint16_t* p = static_cast<const uint16_t*>(panel) + k * kPanel;
            // The zero-masked form: GCC 12 warns about the plain one's undefined pass-through.
            w0 = _mm512_maskz_cvtph_ps(0xFFFF, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
            w1 = _mm512_maskz_cvtph_ps(0xFFFF, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 16)));
        } else {
            const float* p = static_cast<const float*>(panel) + k * kPanel;
            w0 = _mm512_loadu_ps(p);
            w1 = _mm512_loadu_ps(p + 16);
        }
        const float* ak = a + k * MR;
#pragma GCC unroll 16
        for (int r = 0; r < MR; ++r) {
            const __m512 av = _mm512_set1_ps(ak[r]);
            acc0[r] = _mm512_fmadd_ps(av, w0, acc0[r]);
            acc1[r] = _mm512_fmadd_ps(av, w1, acc1[r]);
        }
    }
#pragma GCC unroll 16
    for (int r = 0; r < MR; ++r) {
        _mm512_mask_storeu_ps(y + r * ldy, m0, acc0[r]);
        _mm512_mask_storeu_ps(y + r * ldy + 16, m1, acc1[r]);
    }
}

using TileFn = void (*)(const float*, const void*, int64_t, float*, int64_t, int, const float*);

template <bool Half, int... R> constexpr auto tileTable(std::integer_sequence<int, R...>) {
    return std::array<TileFn, sizeof...(R)>{&tile<R + 1, Half>...};
}
constexpr auto kHalfTiles = tileTable<true>(std::make_integer_sequence<int, kRows>{});
constexpr auto kFloatTiles = tileTable<false>(std::make_integer_sequence<int, kRows>{});

// Rows [m0, m0 + mr) of x, interleaved for one tile.
void packRows(const float* x, int64_t K, int64_t m0, int mr, float* out) {
    for (int r = 0; r < mr; ++r) {
        const float* row = x + (m0 + r) * K;
        for (int64_t k = 0; k < K; ++k) out[k * mr + r] = row[k];
    }
}

// The same from x given as [K, M]: each k already holds the rows side by side.
void packColumns(const float* x, int64_t M, int64_t K, int64_t m0, int mr, float* out) {
    for (int64_t k = 0; k < K; ++k) std::memcpy(out + k * mr, x + k * M + m0, static_cast<std::size_t>(mr) * 4);
}

// out[k * kPanel] = row[k] in half precision for k in [k0, k1), by the
// CPU's conversion (packing only runs where AVX-512, hence F16C, exists).
__attribute__((target("f16c"))) void packHalfColumn(const float* row, int64_t k0, int64_t k1, uint16_t* out) {
    for (int64_t k = k0; k < k1; ++k) out[k * kPanel] = _cvtss_sh(row[k], _MM_FROUND_TO_NEAREST_INT);
}

} // namespace

bool packedProductsAvailable() {
    static const bool ok = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("f16c");
    return ok;
}

std::shared_ptr<const PackedMatrix> packWeights(const float* w, int64_t N, int64_t K, bool asHalf) {
    auto p = std::make_shared<PackedMatrix>();
    p->N = N;
    p->K = K;
    p->half = asHalf;
    const int64_t panels = (N + kPanel - 1) / kPanel;
    const auto total = static_cast<std::size_t>(panels * K * kPanel);
    if (asHalf) p->halves.assign(total, 0);
    else p->floats.assign(total, 0.0f);
    // Columns past N stay zero: their outputs are computed and never stored.
    // Blocks of kDepth rows of a panel (4 KB in half precision) are filled
    // column by column while they sit in cache.
    constexpr int64_t kDepth = 64;
    WorkerPool::shared().parallelFor(panels, 1, [&](int64_t begin, int64_t end) {
        for (int64_t q = begin; q < end; ++q) {
            const int64_t cols = std::min(kPanel, N - q * kPanel);
            for (int64_t k0 = 0; k0 < K; k0 += kDepth) {
                const int64_t k1 = std::min(K, k0 + kDepth);
                for (int64_t c = 0; c < cols; ++c) {
                    const float* row = w + (q * kPanel + c) * K;
                    const std::size_t base = static_cast<std::size_t>(q * K * kPanel + c);
                    if (asHalf) packHalfColumn(row, k0, k1, p->halves.data() + base);
                    else
                        for (int64_t k = k0; k < k1; ++k) p->floats[base + static_cast<std::size_t>(k * kPanel)] = row[k];
                }
            }
        }
    });
    return p;
}

void packedProduct(const float* x, int64_t M, const PackedMatrix& w, const float* bias, float* y, bool xByColumns) {
    const int64_t N = w.N, K = w.K;
    if (M == 0 || N == 0) return;
    if (K == 0) {
        for (int64_t m = 0; m < M; ++m) {
            if (bias) std::memcpy(y + m * N, bias, static_cast<std::size_t>(N) * 4);
            else std::fill(y + m * N, y + (m + 1) * N, 0.0f);
        }
        return;
    }
    const int64_t blocks = (M + kRows - 1) / kRows;
    const int64_t panels = (N + kPanel - 1) / kPanel;
    // x interleaved block by block (block b starts at b * kRows * K).
    auto& packed = tlsPackedRows;
    if (packed.size() < static_cast<std::size_t>(M * K)) packed.resize(static_cast<std::size_t>(M * K));
    float* a = packed.data();
    auto& pool = WorkerPool::shared();
    pool.parallelFor(blocks, 1, [&](int64_t begin, int64_t end) {
        for (int64_t b = begin; b < end; ++b) {
            const int mr = static_cast<int>(std::min<int64_t>(kRows, M - b * kRows));
            if (xByColumns) packColumns(x, M, K, b * kRows, mr, a + b * kRows * K);
            else packRows(x, K, b * kRows, mr, a + b * kRows * K);
        }
    });
    // Work items: a panel against a group of row blocks. Enough items to keep
    // every thread busy, each still long enough to repay its hand-off; one
    // panel stays in cache while its group of blocks runs over it.
    const int64_t threads = pool.threadCount();
    int64_t groups = 1;
    while (groups < blocks && panels * groups < 4 * threads) ++groups;
    const int64_t perGroup = (blocks + groups - 1) / groups;
    groups = (blocks + perGroup - 1) / perGroup;
    const auto& tiles = w.half ? kHalfTiles : kFloatTiles;
    const std::size_t panelElems = static_cast<std::size_t>(K * kPanel);
    pool.parallelFor(panels * groups, 1, [&](int64_t begin, int64_t end) {
        for (int64_t item = begin; item < end; ++item) {
            const int64_t q = item / groups, g = item % groups;
            const void* panel = w.half ? static_cast<const void*>(w.halves.data() + static_cast<std::size_t>(q) * panelElems)
                                       : static_cast<const void*>(w.floats.data() + static_cast<std::size_t>(q) * panelElems);
            const int cols = static_cast<int>(std::min(kPanel, N - q * kPanel));
            const float* colBias = bias ? bias + q * kPanel : nullptr;
            for (int64_t b = g * perGroup; b < std::min(blocks, (g + 1) * perGroup); ++b) {
                const int mr = static_cast<int>(std::min<int64_t>(kRows, M - b * kRows));
                tiles[static_cast<std::size_t>(mr - 1)](a + b * kRows * K, panel, K, y + b * kRows * N + q * kPanel, N, cols, colBias);
            }
        }
    });
}

} // namespace brannowick::ml::runtime

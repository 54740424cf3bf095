#include "speech/foundation/ml/runtime/internal/PackedGemm.h"

#include "speech/foundation/ml/runtime/internal/WorkerPool.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <atomic>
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

// The same on AVX2, whose 16 registers hold 8 floats each: a tile covers NV
// vectors of a panel from column c0, for MR rows read with stride lda from
// the interleaved block, over depth K. MR × NV accumulators, NV weight
// vectors and a broadcast fit the register file (6 × 2 or 2 × 4). `cols`
// counts the outputs from c0 that exist (at least 1). The sums start from
// `bias` (or zero), or with `accumulate` from what y already holds.
template <int MR, int NV, bool Half>
__attribute__((target("avx2,fma,f16c"))) void tileAvx2(const float* a, int64_t lda, const void* panel, int c0, int64_t K, float* y,
                                                        int64_t ldy, int cols, const float* bias, bool accumulate) {
    constexpr int kWidth = 8 * NV;
    const int valid = std::min(cols, kWidth);
    // Rows narrower than the tile go through `edge`, whose tail stays zero.
    alignas(32) float edge[kWidth] = {};
    const bool full = valid == kWidth;
    __m256 acc[MR][NV];
    if (accumulate) {
#pragma GCC unroll 8
        for (int r = 0; r < MR; ++r) {
            const float* from = y + r * ldy;
            if (!full) {
                std::memcpy(edge, from, static_cast<std::size_t>(valid) * 4);
                from = edge;
            }
#pragma GCC unroll 4
            for (int v = 0; v < NV; ++v) acc[r][v] = _mm256_loadu_ps(from + 8 * v);
        }
    } else {
        const float* from = edge;
        if (bias && full) from = bias;
        else if (bias) std::memcpy(edge, bias, static_cast<std::size_t>(valid) * 4);
#pragma GCC unroll 8
        for (int r = 0; r < MR; ++r)
#pragma GCC unroll 4
            for (int v = 0; v < NV; ++v) acc[r][v] = _mm256_loadu_ps(from + 8 * v);
    }
    for (int64_t k = 0; k < K; ++k) {
        __m256 w[NV];
#pragma GCC unroll 4
        for (int v = 0; v < NV; ++v) {
            if constexpr (Half) {
                const uint16_t* p = static_cast<const uint16_t*>(panel) + k * kPanel + c0 + 8 * v;
                w[v] = _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
            } else {
                w[v] = _mm256_loadu_ps(static_cast<const float*>(panel) + k * kPanel + c0 + 8 * v);
            }
        }
        const float* ak = a + k * lda;
#pragma GCC unroll 8
        for (int r = 0; r < MR; ++r) {
            const __m256 av = _mm256_broadcast_ss(ak + r);
#pragma GCC unroll 4
            for (int v = 0; v < NV; ++v) acc[r][v] = _mm256_fmadd_ps(av, w[v], acc[r][v]);
        }
    }
#pragma GCC unroll 8
    for (int r = 0; r < MR; ++r) {
        if (full) {
#pragma GCC unroll 4
            for (int v = 0; v < NV; ++v) _mm256_storeu_ps(y + r * ldy + 8 * v, acc[r][v]);
            continue;
        }
#pragma GCC unroll 4
        for (int v = 0; v < NV; ++v) _mm256_store_ps(edge + 8 * v, acc[r][v]);
        std::memcpy(y + r * ldy, edge, static_cast<std::size_t>(cols) * 4);
    }
}

using Avx2TileFn = void (*)(const float*, int64_t, const void*, int, int64_t, float*, int64_t, int, const float*, bool);

template <int NV, bool Half, int... R> constexpr auto avx2Table(std::integer_sequence<int, R...>) {
    return std::array<Avx2TileFn, sizeof...(R)>{&tileAvx2<R + 1, NV, Half>...};
}
constexpr int kAvx2Rows = 3; // rows of a tile: 3 x 4 accumulators cover a whole panel
constexpr auto kAvx2Tiles = std::array{avx2Table<4, false>(std::make_integer_sequence<int, kAvx2Rows>{}),
                                       avx2Table<4, true>(std::make_integer_sequence<int, kAvx2Rows>{})};
// Depth of one pass: the panel's rows over this depth, widened to float
// (16 KB), and a block's rows over it stay in the first-level cache.
constexpr int64_t kAvx2Depth = 128;

// out[0, n) = in[0, n) widened, n a multiple of 8.
__attribute__((target("avx2,f16c"))) void widenHalves(const uint16_t* in, float* out, int64_t n) {
    for (int64_t k = 0; k < n; k += 8) _mm256_storeu_ps(out + k, _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k))));
}

// Blocks [b0, b1) of the interleaved rows against one panel on AVX2. A
// block of one to kAvx2Rows rows reads the panel as it is stored. Taller
// blocks go pass by pass over the depth: each pass widens the panel's rows
// once (a conversion per weight and tile would cost more than the
// multiply-adds), and every block of the group then runs over them in tiles
// of kAvx2Rows rows.
void blocksAvx2(const float* a, int64_t M, int64_t b0, int64_t b1, const void* panel, bool half, int64_t K, float* y, int64_t ldy, int cols,
                const float* bias) {
    const auto h = static_cast<std::size_t>(half);
    if (M <= kAvx2Rows) {
        kAvx2Tiles[h][static_cast<std::size_t>(M - 1)](a, M, panel, 0, K, y, ldy, cols, bias, false);
        return;
    }
    alignas(32) float widened[kAvx2Depth * kPanel];
    for (int64_t k0 = 0; k0 < K; k0 += kAvx2Depth) {
        const int64_t depth = std::min(kAvx2Depth, K - k0);
        const float* weights = static_cast<const float*>(panel) + k0 * kPanel;
        if (half) {
            widenHalves(static_cast<const uint16_t*>(panel) + k0 * kPanel, widened, depth * kPanel);
            weights = widened;
        }
        for (int64_t b = b0; b < b1; ++b) {
            const int mr = static_cast<int>(std::min<int64_t>(kRows, M - b * kRows));
            const float* block = a + b * kRows * K + k0 * mr;
            for (int r0 = 0; r0 < mr; r0 += kAvx2Rows) {
                const int rows = std::min(kAvx2Rows, mr - r0);
                kAvx2Tiles[0][static_cast<std::size_t>(rows - 1)](block + r0, mr, weights, 0, depth, y + (b * kRows + r0) * ldy, ldy, cols, bias,
                                                                  k0 > 0);
            }
        }
    }
}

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
// CPU's conversion (packing only runs where F16C exists).
__attribute__((target("f16c"))) void packHalfColumn(const float* row, int64_t k0, int64_t k1, uint16_t* out) {
    for (int64_t k = k0; k < k1; ++k) out[k * kPanel] = _cvtss_sh(row[k], _MM_FROUND_TO_NEAREST_INT);
}

} // namespace

namespace {

PackedKernels detectKernels() {
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma") || !__builtin_cpu_supports("f16c")) return PackedKernels::none;
    return __builtin_cpu_supports("avx512f") ? PackedKernels::avx512 : PackedKernels::avx2;
}

std::atomic<PackedKernels> gKernels{detectKernels()};

} // namespace

PackedKernels packedKernels() { return gKernels.load(std::memory_order_relaxed); }

bool packedProductsAvailable() { return packedKernels() != PackedKernels::none; }

void limitPackedKernels(PackedKernels most) {
    const PackedKernels best = detectKernels();
    gKernels.store(static_cast<int>(most) < static_cast<int>(best) ? most : best, std::memory_order_relaxed);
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
    while (groups < blocks && panels * groups < 8 * threads) ++groups;
    const int64_t perGroup = (blocks + groups - 1) / groups;
    groups = (blocks + perGroup - 1) / perGroup;
    const bool wide = packedKernels() == PackedKernels::avx512;
    const auto& tiles = w.half ? kHalfTiles : kFloatTiles;
    const std::size_t panelElems = static_cast<std::size_t>(K * kPanel);
    pool.parallelFor(panels * groups, 1, [&](int64_t begin, int64_t end) {
        for (int64_t item = begin; item < end; ++item) {
            const int64_t q = item / groups, g = item % groups;
            const void* panel = w.half ? static_cast<const void*>(w.halves.data() + static_cast<std::size_t>(q) * panelElems)
                                       : static_cast<const void*>(w.floats.data() + static_cast<std::size_t>(q) * panelElems);
            const int cols = static_cast<int>(std::min(kPanel, N - q * kPanel));
            const float* colBias = bias ? bias + q * kPanel : nullptr;
            const int64_t b0 = g * perGroup, b1 = std::min(blocks, (g + 1) * perGroup);
            if (!wide) {
                blocksAvx2(a, M, b0, b1, panel, w.half, K, y + q * kPanel, N, cols, colBias);
                continue;
            }
            for (int64_t b = b0; b < b1; ++b) {
                const int mr = static_cast<int>(std::min<int64_t>(kRows, M - b * kRows));
                tiles[static_cast<std::size_t>(mr - 1)](a + b * kRows * K, panel, K, y + b * kRows * N + q * kPanel, N, cols, colBias);
            }
        }
    });
}

} // namespace brannowick::ml::runtime

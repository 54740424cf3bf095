// The packed matrix kernel against a plain loop: row counts around the tile
// height, output counts around the panel width, depths with and without a
// remainder, with and without bias, weights kept in half or full precision.
#include "speech/foundation/ml/Float16.h"
#include "speech/foundation/ml/runtime/internal/PackedGemm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace brannowick::ml;
using namespace brannowick::ml::runtime;

namespace {

// Runs `body` once for each kernel width this CPU has, narrowest first.
template <class F> void forEachKernelWidth(const F& body) {
    bool ran = false;
    for (const auto kind : {PackedKernels::avx2, PackedKernels::avx512}) {
        limitPackedKernels(kind);
        if (packedKernels() != kind) continue;
        ran = true;
        SCOPED_TRACE(kind == PackedKernels::avx2 ? "AVX2 kernels" : "AVX-512 kernels");
        body();
    }
    limitPackedKernels(PackedKernels::avx512);
    if (!ran) GTEST_SKIP() << "this CPU has neither AVX2 with FMA nor AVX-512; linear layers use the BLAS path";
}

TEST(PackedProduct, MatchesAPlainLoopOverTileAndPanelEdges) {
    forEachKernelWidth([] {
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> q(-64, 64);
        for (const int64_t M : {1, 2, 3, 6, 7, 11, 12, 13, 25, 125})
            for (const int64_t N : {1, 15, 16, 17, 32, 33, 70})
                for (const int64_t K : {1, 5, 64, 131})
                    for (const bool half : {false, true})
                        for (const bool withBias : {false, true}) {
                            // Multiples of 1/64 are exact in half precision, so both layouts hold the same weights.
                            std::vector<float> x(static_cast<std::size_t>(M * K)), w(static_cast<std::size_t>(N * K)), bias(static_cast<std::size_t>(N));
                            for (auto& v : x) v = static_cast<float>(q(rng)) / 64.0f;
                            for (auto& v : w) v = static_cast<float>(q(rng)) / 64.0f;
                            for (auto& v : bias) v = static_cast<float>(q(rng)) / 8.0f;
                            const auto packed = packWeights(w.data(), N, K, half);
                            // Stale values where the product writes: every output must be overwritten.
                            std::vector<float> y(static_cast<std::size_t>(M * N), std::nanf(""));
                            packedProduct(x.data(), M, *packed, withBias ? bias.data() : nullptr, y.data());
                            for (int64_t m = 0; m < M; ++m)
                                for (int64_t n = 0; n < N; ++n) {
                                    double want = withBias ? bias[static_cast<std::size_t>(n)] : 0.0;
                                    for (int64_t k = 0; k < K; ++k)
                                        want += static_cast<double>(x[static_cast<std::size_t>(m * K + k)]) * w[static_cast<std::size_t>(n * K + k)];
                                    ASSERT_NEAR(y[static_cast<std::size_t>(m * N + n)], want, 1e-4 * (1.0 + std::abs(want)))
                                        << "M " << M << " N " << N << " K " << K << (half ? " half" : " float") << (withBias ? " bias" : "") << " at " << m << "," << n;
                                }
                        }
    });
}

TEST(PackedProduct, HalfPrecisionPackingKeepsTheHalfValues) {
    forEachKernelWidth([] {
        // Values that came from fp16 convert back exactly; the product with a unit row reads them back.
        const std::vector<float> w = {halfToFloat(0x3c01), halfToFloat(0xc2aa), halfToFloat(0x0001), 65504.0f};
        const auto packed = packWeights(w.data(), 4, 1, true);
        const float one = 1.0f;
        std::vector<float> y(4);
        packedProduct(&one, 1, *packed, nullptr, y.data());
        EXPECT_EQ(y, w);
    });
}

} // namespace

// The packed matrix kernel alone at the conformer encoder's product sizes
// (125 frames of width 1024, feed-forward 4096) and at one decoder step's
// (a single row against the 8,198-output joint layer), with half-precision
// weights, on each kernel width the CPU has. `gflops` counts two operations
// per multiply-add.
#include "speech/foundation/ml/runtime/internal/PackedGemm.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

using namespace brannowick::ml::runtime;

void BM_PackedProduct(benchmark::State& state) {
    const int64_t M = state.range(0), N = state.range(1), K = state.range(2);
    const auto kind = static_cast<PackedKernels>(state.range(3));
    limitPackedKernels(kind);
    if (packedKernels() != kind) {
        state.SkipWithError("this CPU lacks these kernels");
        limitPackedKernels(PackedKernels::avx512);
        return;
    }
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> d(-1, 1);
    std::vector<float> x(static_cast<std::size_t>(M * K)), w(static_cast<std::size_t>(N * K)), bias(static_cast<std::size_t>(N)),
        y(static_cast<std::size_t>(M * N));
    for (auto& v : x) v = d(rng);
    for (auto& v : w) v = d(rng);
    for (auto& v : bias) v = d(rng);
    const auto packed = packWeights(w.data(), N, K, true);
    for (auto _ : state) {
        packedProduct(x.data(), M, *packed, bias.data(), y.data());
        benchmark::DoNotOptimize(y.data());
    }
    state.counters["gflops"] = benchmark::Counter(2.0 * static_cast<double>(M * N * K) * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate, benchmark::Counter::kIs1000);
    limitPackedKernels(PackedKernels::avx512);
}
BENCHMARK(BM_PackedProduct)
    ->ArgNames({"M", "N", "K", "isa"})
    ->ArgsProduct({{125}, {1024, 4096}, {1024}, {1, 2}})
    ->Args({125, 1024, 4096, 1})
    ->Args({125, 1024, 4096, 2})
    ->Args({1, 8198, 640, 1})
    ->Args({1, 8198, 640, 2})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();

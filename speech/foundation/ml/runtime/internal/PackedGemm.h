#pragma once
// Products with a constant weight matrix laid out once, at load, for the
// CPU's widest vectors: y[M, N] = x[M, K] · Wᵀ (+ bias), W given as [N, K].
//
// The weight is stored in column panels of kPanel outputs, each panel K rows
// deep with its kPanel values side by side, so the inner loop reads it
// strictly in order and nothing is repacked per call. Weights that came as
// half precision stay half precision (exactly the same values, half the
// memory traffic) and are widened in registers.
//
// Thread-safety: a PackedMatrix is immutable after packing; products may run
// from several threads at once (each call splits itself over the worker pool).

#include <cstdint>
#include <memory>
#include <vector>

namespace brannowick::ml::runtime {

struct PackedMatrix {
    static constexpr int64_t kPanel = 32;
    int64_t N = 0, K = 0;
    bool half = false;
    std::vector<uint16_t> halves; // when half: panels of K × kPanel
    std::vector<float> floats;    // otherwise
};

// The widest packed kernels in use: AVX-512F where the CPU has it, else
// AVX2 with FMA and F16C; none on older CPUs (products then go to BLAS).
enum class PackedKernels { none, avx2, avx512 };
PackedKernels packedKernels();
// True when packedKernels() is not none.
bool packedProductsAvailable();
// Uses at most `most` from now on (never more than the CPU has), so that
// tests run the narrower kernels on a wider CPU. Weights packed earlier stay
// valid: the layout is the same for every kernel.
void limitPackedKernels(PackedKernels most);

// Packs a row-major [N, K] weight. `asHalf` keeps it in half precision: only
// for values that came as fp16, which convert back exactly.
std::shared_ptr<const PackedMatrix> packWeights(const float* w, int64_t N, int64_t K, bool asHalf);

// y[M, N] = x[M, K] · Wᵀ + bias (bias may be null). x is row-major [M, K],
// or with `xByColumns` row-major [K, M] (a convolution's input columns).
void packedProduct(const float* x, int64_t M, const PackedMatrix& w, const float* bias, float* y, bool xByColumns = false);

} // namespace brannowick::ml::runtime

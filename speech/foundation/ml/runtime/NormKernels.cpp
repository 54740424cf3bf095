// layer_norm over any set of axes. Normalising the trailing axes (what
// transformer encoders use) stays with the contiguous kernel registered
// before this file's; other axis sets (for example the channel axis of an
// [N, C, T] activation) are handled here by gathering each normalised group
// through a table of offsets.
#include "speech/foundation/ml/runtime/internal/Kernel.h"

#include <algorithm>
#include <cmath>

namespace brannowick::ml::runtime {

namespace {

// The contiguous kernel this one defers to; set once at registration, read-only after.
KernelFn trailingLayerNorm = nullptr;

void layerNormAnyAxes(Exec& e) {
    const Tensor& x = e.realIn("x");
    if (x.storage() != Storage::real) e.fail("expects a floating-point input");
    const int64_t rank = x.rank();
    const Dims axes = sortedAxes(e, rank, "axes");
    bool trailing = true;
    for (std::size_t k = 0; k < axes.size(); ++k) trailing = trailing && axes[k] == rank - static_cast<int64_t>(axes.size() - k);
    if (trailing && trailingLayerNorm) {
        trailingLayerNorm(e);
        return;
    }
    const auto eps = static_cast<float>(e.real("epsilon", 1e-5));
    const Tensor* gamma = e.realOpt("gamma");
    const Tensor* beta = e.realOpt("beta");
    // Row-major strides of x; offsets of every position inside one normalised
    // group (normalised axes in ascending order, matching gamma and beta) and
    // of every group's first element.
    Dims strides(x.shape.size(), 1);
    for (std::size_t k = x.shape.size(); k-- > 1;) strides[k - 1] = strides[k] * x.shape[k];
    Dims normed(x.shape.size(), false);
    for (int64_t a : axes) normed[static_cast<std::size_t>(a)] = true;
    std::vector<int64_t> inner{0}, outer{0};
    for (std::size_t d = 0; d < x.shape.size(); ++d) {
        auto& list = normed[d] ? inner : outer;
        std::vector<int64_t> grown;
        grown.reserve(list.size() * static_cast<std::size_t>(x.shape[d]));
        for (int64_t base : list)
            for (int64_t k = 0; k < x.shape[d]; ++k) grown.push_back(base + k * strides[d]);
        list.swap(grown);
    }
    const auto n = static_cast<int64_t>(inner.size());
    if (gamma && gamma->count() != n) e.fail("gamma has " + std::to_string(gamma->count()) + " elements, expected " + std::to_string(n));
    if (beta && beta->count() != n) e.fail("beta has " + std::to_string(beta->count()) + " elements, expected " + std::to_string(n));
    Tensor& y = e.out(0);
    y.reset(DType::fp32, x.shape);
    if (n == 0) return;
    for (int64_t base : outer) {
        double mean = 0;
        for (int64_t off : inner) mean += x.f[static_cast<std::size_t>(base + off)];
        mean /= static_cast<double>(n);
        double var = 0;
        for (int64_t off : inner) {
            const double d = x.f[static_cast<std::size_t>(base + off)] - mean;
            var += d * d;
        }
        var /= static_cast<double>(n);
        const auto inv = static_cast<float>(1.0 / std::sqrt(var + eps));
        const auto m = static_cast<float>(mean);
        for (std::size_t k = 0; k < inner.size(); ++k) {
            const auto at = static_cast<std::size_t>(base + inner[k]);
            float v = (x.f[at] - m) * inv;
            if (gamma) v *= gamma->f[k];
            if (beta) v += beta->f[k];
            y.f[at] = v;
        }
    }
}

} // namespace

// Must run after the element-wise kernels are registered: it wraps their layer_norm.
void registerNormKernels(KernelTable& t) {
    if (auto it = t.find("layer_norm"); it != t.end() && it->second != layerNormAnyAxes) trailingLayerNorm = it->second;
    t["layer_norm"] = layerNormAnyAxes;
}

} // namespace brannowick::ml::runtime

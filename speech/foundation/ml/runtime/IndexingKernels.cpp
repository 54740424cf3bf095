// Flipping, sliding windows and the n-d scatter. Every index taken from a
// tensor is bounds-checked: a damaged program gets an error, never a stray
// read or write.
#include "speech/foundation/ml/runtime/internal/Kernel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace brannowick::ml::runtime {

namespace {

void reverse(Exec& e) {
    const Tensor& x = e.in("x");
    const auto r = static_cast<std::size_t>(x.rank());
    Dims flip(r, !e.has("axes"));
    if (e.has("axes"))
        for (int64_t a : e.ints("axes")) flip[static_cast<std::size_t>(normAxis(e, a, x.rank()))] = true;
    Tensor& y = e.out(0);
    y.reset(computeType(x), x.shape);
    if (x.count() == 0) return;
    if (r == 0) {
        copyElement(x, 0, y, 0);
        return;
    }
    const auto strides = rowMajorStrides(x.shape);
    Dims idx(r, 0);
    const int64_t n = x.count();
    for (int64_t o = 0; o < n; ++o) {
        int64_t from = 0;
        for (std::size_t d = 0; d < r; ++d) from += (flip[d] ? x.shape[d] - 1 - idx[d] : idx[d]) * strides[d];
        copyElement(x, from, y, o);
        for (std::size_t d = r; d-- > 0;) {
            if (++idx[d] < x.shape[d]) break;
            idx[d] = 0;
        }
    }
}

// Windows of `size` elements every `stride` along `axis`; the window axis
// follows the (shortened) axis.
void slidingWindows(Exec& e) {
    const Tensor& x = e.in("x");
    if (x.rank() < 1) e.fail("x needs rank 1 or more");
    const int64_t axis = normAxis(e, e.integer("axis"), x.rank());
    const int64_t size = e.integer("size");
    const int64_t stride = e.integer("stride", 1);
    const int64_t dim = x.shape[static_cast<std::size_t>(axis)];
    if (size < 1 || size > dim) e.fail("window size " + std::to_string(size) + " does not fit a dimension of " + std::to_string(dim));
    if (stride < 1) e.fail("stride must be positive");
    const int64_t windows = (dim - size) / stride + 1;
    Dims shape(x.shape.begin(), x.shape.begin() + axis);
    shape.push_back(windows);
    shape.push_back(size);
    shape.insert(shape.end(), x.shape.begin() + axis + 1, x.shape.end());
    Tensor& y = e.out(0);
    y.reset(computeType(x), shape);
    int64_t outer = 1, inner = 1;
    for (int64_t k = 0; k < axis; ++k) outer *= x.shape[static_cast<std::size_t>(k)];
    for (std::size_t k = static_cast<std::size_t>(axis) + 1; k < x.shape.size(); ++k) inner *= x.shape[k];
    int64_t o = 0;
    for (int64_t p = 0; p < outer; ++p)
        for (int64_t w = 0; w < windows; ++w) {
            // A window is `size` consecutive rows of `inner` elements.
            copyRun(x, (p * dim + w * stride) * inner, y, o, size * inner);
            o += size * inner;
        }
}

// Copy of `data` where each last-axis vector of `indices` addresses a slice of
// the first M dimensions, combined with the matching slice of `updates`.
void scatterNd(Exec& e) {
    const Tensor& data = e.in("data");
    const Tensor& ind = e.in("indices");
    const Tensor& upd = e.in("updates");
    if (ind.storage() != Storage::integer) e.fail("indices must be integers");
    if (data.storage() == Storage::text || upd.storage() != data.storage()) e.fail("data and updates must be numbers of one kind");
    if (ind.rank() < 1) e.fail("indices need rank 1 or more");
    const int64_t M = ind.shape.back();
    if (M < 1 || M > data.rank()) e.fail("indices address " + std::to_string(M) + " dimensions of a rank " + std::to_string(data.rank()) + " tensor");
    Dims want(ind.shape.begin(), ind.shape.end() - 1);
    want.insert(want.end(), data.shape.begin() + M, data.shape.end());
    if (upd.shape != want) e.fail("updates have shape " + shapeText(upd.shape) + ", expected " + shapeText(want));
    const ScatterMode mode = scatterMode(e);
    Tensor& y = e.out(0);
    y.reset(computeType(data), data.shape);
    copyRun(data, 0, y, 0, data.count());
    const auto strides = rowMajorStrides(data.shape);
    int64_t slice = 1;
    for (std::size_t k = static_cast<std::size_t>(M); k < data.shape.size(); ++k) slice *= data.shape[k];
    const int64_t vectors = M == 0 ? 0 : ind.count() / M;
    const bool integral = y.storage() == Storage::integer;
    for (int64_t t = 0; t < vectors; ++t) {
        int64_t off = 0;
        for (int64_t m = 0; m < M; ++m)
            off += scatterIndex(e, ind.i[static_cast<std::size_t>(t * M + m)], data.shape[static_cast<std::size_t>(m)]) * strides[static_cast<std::size_t>(m)];
        for (int64_t s = 0; s < slice; ++s) {
            const auto dst = static_cast<std::size_t>(off + s);
            const double r = scatterCombine(e, mode, y.at(off + s), upd.at(t * slice + s), integral);
            if (integral) y.i[dst] = static_cast<int32_t>(std::clamp(r, -2147483648.0, 2147483647.0));
            else y.f[dst] = static_cast<float>(r);
        }
    }
}

} // namespace

int64_t scatterIndex(const Exec& e, int64_t index, int64_t n) {
    const int64_t v = index < 0 && e.opsetNumber() < 17 ? index + n : index;
    if (v < 0 || v >= n) e.fail("index " + std::to_string(index) + " outside a dimension of " + std::to_string(n));
    return v;
}

ScatterMode scatterMode(const Exec& e) {
    // The text always carries the mode; a missing one means the code default.
    const std::string mode = e.text("mode", "add");
    if (mode == "update") return ScatterMode::update;
    if (mode == "add") return ScatterMode::add;
    if (mode == "sub") return ScatterMode::sub;
    if (mode == "mul") return ScatterMode::mul;
    if (mode == "div") return ScatterMode::div;
    if (mode == "max") return ScatterMode::max;
    if (mode == "min") return ScatterMode::min;
    e.fail("unknown scatter mode \"" + mode + "\"");
}

double scatterCombine(const Exec& e, ScatterMode mode, double old, double update, bool integral) {
    switch (mode) {
    case ScatterMode::update: return update;
    case ScatterMode::add: return old + update;
    case ScatterMode::sub: return old - update;
    case ScatterMode::mul: return old * update;
    case ScatterMode::div:
        if (!integral) return old / update;
        if (update == 0) e.fail("integer division by zero");
        return std::trunc(old / update);
    case ScatterMode::max: return std::max(old, update);
    case ScatterMode::min: return std::min(old, update);
    }
    return update;
}

void registerIndexingKernels(KernelTable& t) {
    t["reverse"] = reverse;
    t["sliding_windows"] = slidingWindows;
    t["scatter_nd"] = scatterNd;
}

} // namespace brannowick::ml::runtime

// Shape operations, slicing, concatenation, gathers, tensor construction and
// the state operations.
#include "speech/foundation/ml/Float16.h"
#include "speech/foundation/ml/runtime/internal/Kernel.h"
#include "speech/foundation/ml/runtime/internal/WorkerPool.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace brannowick::ml::runtime {

namespace {

// Elements per piece when a copy is split over the worker pool: one core
// copies about 4 bytes a nanosecond out of another core's cache, and handing
// a job to the pool costs some microseconds.
constexpr int64_t kCopyGrain = 131072;

// Calls fn(begin, end) over [0, n) rows of `width` elements, split over the
// worker pool in pieces of at least `elements` elements when there are two or more.
template <class F> void parallelRows(int64_t rows, int64_t width, const F& fn, int64_t elements = kCopyGrain) {
    const int64_t grain = std::max<int64_t>(1, elements / std::max<int64_t>(width, 1));
    if (rows < 2 * grain) {
        if (rows > 0) fn(int64_t{0}, rows);
        return;
    }
    WorkerPool::shared().parallelFor(rows, grain, [&fn](int64_t b, int64_t e) { fn(b, e); });
}

// memcpy of n 4-byte elements, over the pool when large.
void copyWords(void* dst, const void* src, int64_t n) {
    constexpr int64_t kBlock = 16; // pieces start on 64-byte boundaries
    auto* d = static_cast<char*>(dst);
    const auto* s = static_cast<const char*>(src);
    parallelRows((n + kBlock - 1) / kBlock, kBlock, [&](int64_t b, int64_t e) {
        const int64_t from = b * kBlock, to = std::min(n, e * kBlock);
        std::memcpy(d + from * 4, s + from * 4, static_cast<std::size_t>(to - from) * 4);
    });
}

bool haveAvx2() {
    static const bool ok = __builtin_cpu_supports("avx2");
    return ok;
}

void reshapeTo(Exec& e, const Tensor& x, Dims shape) {
    Tensor& y = e.out(0);
    y.reset(computeType(x), shape);
    if (y.count() != x.count()) e.fail("cannot reshape " + shapeText(x.shape) + " to " + shapeText(shape));
    copyRun(x, 0, y, 0, x.count());
}

void reshape(Exec& e) {
    const Tensor& x = e.in("x");
    auto shape = e.ints("shape");
    const std::size_t r = x.shape.size();
    for (std::size_t k = 0; k < shape.size(); ++k) {
        if (shape[k] != 0) continue;
        if (e.opsetNumber() >= 17) {
            const std::size_t fromEnd = shape.size() - k;
            shape[k] = fromEnd <= r ? x.shape[r - fromEnd] : 1;
        } else {
            if (shape.size() != r) e.fail("a 0 in the shape needs the input's rank");
            shape[k] = x.shape[k];
        }
    }
    int64_t known = 1, unknown = -1;
    for (std::size_t k = 0; k < shape.size(); ++k) {
        if (shape[k] == -1) {
            if (unknown >= 0) e.fail("more than one -1 in the shape");
            unknown = static_cast<int64_t>(k);
        } else if (shape[k] < 0) {
            e.fail("negative dimension in the shape");
        } else {
            known *= shape[k];
        }
    }
    if (unknown >= 0) {
        if (known == 0 || x.count() % known != 0) e.fail("cannot infer -1 reshaping " + shapeText(x.shape) + " to " + shapeText(shape));
        shape[static_cast<std::size_t>(unknown)] = x.count() / known;
    }
    reshapeTo(e, x, shape);
}

// Transposes an 8 x 8 tile of 4-byte elements (float or int32 bits; only
// moved, never computed on): src rows are `ss` elements apart, dst rows `ds`.
__attribute__((target("avx2"))) inline void tile8x8(const void* from, int64_t ss, void* to, int64_t ds) {
    // The vector loads and stores may alias any type.
    const auto* src = static_cast<const float*>(from);
    auto* dst = static_cast<float*>(to);
    const __m256 r0 = _mm256_loadu_ps(src), r1 = _mm256_loadu_ps(src + ss), r2 = _mm256_loadu_ps(src + 2 * ss), r3 = _mm256_loadu_ps(src + 3 * ss);
    const __m256 r4 = _mm256_loadu_ps(src + 4 * ss), r5 = _mm256_loadu_ps(src + 5 * ss), r6 = _mm256_loadu_ps(src + 6 * ss), r7 = _mm256_loadu_ps(src + 7 * ss);
    const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpackhi_ps(r0, r1), t2 = _mm256_unpacklo_ps(r2, r3), t3 = _mm256_unpackhi_ps(r2, r3);
    const __m256 t4 = _mm256_unpacklo_ps(r4, r5), t5 = _mm256_unpackhi_ps(r4, r5), t6 = _mm256_unpacklo_ps(r6, r7), t7 = _mm256_unpackhi_ps(r6, r7);
    const __m256 u0 = _mm256_shuffle_ps(t0, t2, 0x44), u1 = _mm256_shuffle_ps(t0, t2, 0xEE), u2 = _mm256_shuffle_ps(t1, t3, 0x44), u3 = _mm256_shuffle_ps(t1, t3, 0xEE);
    const __m256 u4 = _mm256_shuffle_ps(t4, t6, 0x44), u5 = _mm256_shuffle_ps(t4, t6, 0xEE), u6 = _mm256_shuffle_ps(t5, t7, 0x44), u7 = _mm256_shuffle_ps(t5, t7, 0xEE);
    _mm256_storeu_ps(dst, _mm256_permute2f128_ps(u0, u4, 0x20));
    _mm256_storeu_ps(dst + ds, _mm256_permute2f128_ps(u1, u5, 0x20));
    _mm256_storeu_ps(dst + 2 * ds, _mm256_permute2f128_ps(u2, u6, 0x20));
    _mm256_storeu_ps(dst + 3 * ds, _mm256_permute2f128_ps(u3, u7, 0x20));
    _mm256_storeu_ps(dst + 4 * ds, _mm256_permute2f128_ps(u0, u4, 0x31));
    _mm256_storeu_ps(dst + 5 * ds, _mm256_permute2f128_ps(u1, u5, 0x31));
    _mm256_storeu_ps(dst + 6 * ds, _mm256_permute2f128_ps(u2, u6, 0x31));
    _mm256_storeu_ps(dst + 7 * ds, _mm256_permute2f128_ps(u3, u7, 0x31));
}

// Columns [c0, c1) of a [rows, cols] matrix into rows of its [cols, rows]
// transpose, in 8 x 8 tiles with plain loops at the edges. A block of 64
// columns keeps the output rows it fills within the first-level cache.
constexpr int64_t kTransposeBlock = 64;
template <class T>
__attribute__((target("avx2"))) void transposeColumnsAvx2(const T* x, T* y, int64_t rows, int64_t cols, int64_t c0, int64_t c1) {
    static_assert(sizeof(T) == 4);
    int64_t r = 0;
    for (; r + 8 <= rows; r += 8) {
        int64_t c = c0;
        for (; c + 8 <= c1; c += 8) tile8x8(x + r * cols + c, cols, y + c * rows + r, rows);
        for (; c < c1; ++c)
            for (int64_t k = 0; k < 8; ++k) y[c * rows + r + k] = x[(r + k) * cols + c];
    }
    for (; r < rows; ++r)
        for (int64_t c = c0; c < c1; ++c) y[c * rows + r] = x[r * cols + c];
}

// Moves 4-byte elements (float or int32) as a [batch, rows, cols] ->
// [batch, cols, rows] transpose, in pieces of one column block of one matrix.
template <class T> void batchedTranspose(const T* x, T* y, int64_t batch, int64_t rows, int64_t cols) {
    const int64_t plane = rows * cols;
    const int64_t blocks = (cols + kTransposeBlock - 1) / kTransposeBlock;
    const bool avx2 = haveAvx2();
    parallelRows(batch * blocks, kTransposeBlock * rows, [&](int64_t b, int64_t e) {
        for (int64_t p = b; p < e; ++p) {
            const int64_t m = p / blocks, c0 = (p % blocks) * kTransposeBlock, c1 = std::min(cols, c0 + kTransposeBlock);
            const T* xm = x + m * plane;
            T* ym = y + m * plane;
            if (avx2) {
                transposeColumnsAvx2(xm, ym, rows, cols, c0, c1);
                continue;
            }
            for (int64_t c = c0; c < c1; ++c)
                for (int64_t r = 0; r < rows; ++r) ym[c * rows + r] = xm[r * cols + c];
        }
    });
}

// Copies runs of `run` elements whose input order is a transpose of at most
// kMaxFastRank outer axes: input dims `dims` (outer axes only, row-major, each
// run contiguous), output axis k taking input axis perm[k].
constexpr std::size_t kMaxFastRank = 8;
template <class T> void transposeRuns(const T* x, T* y, const std::array<int64_t, kMaxFastRank>& dims, const std::array<int64_t, kMaxFastRank>& perm,
                                      std::size_t m, int64_t run) {
    std::array<int64_t, kMaxFastRank> stride{}, outDim{}, src{};
    int64_t s = run;
    for (std::size_t k = m; k-- > 0;) {
        stride[k] = s;
        s *= dims[k];
    }
    int64_t outer = 1;
    for (std::size_t k = 0; k < m; ++k) {
        outDim[k] = dims[static_cast<std::size_t>(perm[k])];
        src[k] = stride[static_cast<std::size_t>(perm[k])];
        outer *= outDim[k];
    }
    // Short runs cost an index step each: smaller pieces pay off.
    parallelRows(outer, run, [&](int64_t b, int64_t e) {
        // Input offset of output run b, then stepped like an odometer.
        std::array<int64_t, kMaxFastRank> idx{};
        int64_t off = 0;
        for (int64_t rest = b, k = static_cast<int64_t>(m); k-- > 0;) {
            const auto u = static_cast<std::size_t>(k);
            idx[u] = rest % outDim[u];
            rest /= outDim[u];
            off += idx[u] * src[u];
        }
        for (int64_t o = b; o < e; ++o) {
            if (run >= 16) std::memcpy(y + o * run, x + off, static_cast<std::size_t>(run) * sizeof(T));
            else
                for (int64_t k = 0; k < run; ++k) y[o * run + k] = x[off + k];
            for (std::size_t k = m; k-- > 0;) {
                off += src[k];
                if (++idx[k] < outDim[k]) break;
                off -= src[k] * outDim[k];
                idx[k] = 0;
            }
        }
    }, run >= 16 ? kCopyGrain : kCopyGrain / 8);
}

// The transpose of 4-byte elements without the general index walk, where the
// permutation reduces to one of: a copy; a reordering of contiguous runs (the
// last axis stays last, as in [1, T, H, D] -> [1, H, T, D]); a matrix or a
// batch of matrices turned over ([T, C] -> [C, T]). Size-1 axes are dropped
// and axes that stay neighbours are merged first. Returns false for other
// permutations.
template <class T> bool transposeFast(const T* x, T* y, std::span<const int64_t> shape, std::span<const int64_t> perm) {
    const std::size_t r = shape.size();
    if (r > kMaxFastRank) return false;
    // Input axes that remain, renumbered; output order of them.
    std::array<int64_t, kMaxFastRank> newIndex{}, order{};
    std::size_t kept = 0;
    for (std::size_t a = 0; a < r; ++a) newIndex[a] = shape[a] == 1 ? -1 : static_cast<int64_t>(kept++);
    std::size_t n = 0;
    for (std::size_t k = 0; k < r; ++k)
        if (newIndex[static_cast<std::size_t>(perm[k])] >= 0) order[n++] = newIndex[static_cast<std::size_t>(perm[k])];
    std::array<int64_t, kMaxFastRank> keptDims{};
    for (std::size_t a = 0, j = 0; a < r; ++a)
        if (shape[a] != 1) keptDims[j++] = shape[a];
    // Merge output neighbours that are input neighbours: groups of input axes.
    // Groups are numbered in output order; each is a run of input axes.
    std::array<int64_t, kMaxFastRank> groupOfAxis{}, groupSize{};
    int64_t groups = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const bool joins = k > 0 && order[k] == order[k - 1] + 1;
        groupOfAxis[static_cast<std::size_t>(order[k])] = joins ? groupOfAxis[static_cast<std::size_t>(order[k - 1])] : groups++;
    }
    std::array<int64_t, kMaxFastRank> inputGroups{};
    std::size_t m = 0;
    for (std::size_t a = 0; a < n; ++a) {
        const int64_t g = groupOfAxis[a];
        if (m == 0 || inputGroups[m - 1] != g) inputGroups[m++] = g;
        groupSize[static_cast<std::size_t>(g)] = (a == 0 || groupOfAxis[a - 1] != g) ? keptDims[a] : groupSize[static_cast<std::size_t>(g)] * keptDims[a];
    }
    // dims: sizes in input order; perm2[k]: input position of output group k.
    std::array<int64_t, kMaxFastRank> dims{}, inputPos{}, perm2{};
    for (std::size_t j = 0; j < m; ++j) {
        dims[j] = groupSize[static_cast<std::size_t>(inputGroups[j])];
        inputPos[static_cast<std::size_t>(inputGroups[j])] = static_cast<int64_t>(j);
    }
    for (std::size_t k = 0; k < m; ++k) perm2[k] = inputPos[k];
    int64_t total = 1;
    for (std::size_t j = 0; j < m; ++j) total *= dims[j];
    if (m <= 1) {
        copyWords(y, x, total);
        return true;
    }
    if (perm2[m - 1] == static_cast<int64_t>(m - 1)) {
        transposeRuns(x, y, dims, perm2, m - 1, dims[m - 1]);
        return true;
    }
    if (m == 2) {
        batchedTranspose(x, y, 1, dims[0], dims[1]);
        return true;
    }
    if (m == 3 && perm2[0] == 0 && perm2[1] == 2 && perm2[2] == 1) {
        batchedTranspose(x, y, dims[0], dims[1], dims[2]);
        return true;
    }
    return false;
}

void transpose(Exec& e) {
    const Tensor& x = e.in("x");
    auto perm = e.ints("perm");
    const int64_t r = x.rank();
    if (static_cast<int64_t>(perm.size()) != r) e.fail("perm has the wrong length");
    Dims seen(static_cast<std::size_t>(r), 0);
    Dims shape(static_cast<std::size_t>(r));
    for (int64_t k = 0; k < r; ++k) {
        perm[static_cast<std::size_t>(k)] = normAxis(e, perm[static_cast<std::size_t>(k)], r);
        if (seen[static_cast<std::size_t>(perm[static_cast<std::size_t>(k)])]) e.fail("perm repeats an axis");
        seen[static_cast<std::size_t>(perm[static_cast<std::size_t>(k)])] = true;
        shape[static_cast<std::size_t>(k)] = x.shape[static_cast<std::size_t>(perm[static_cast<std::size_t>(k)])];
    }
    Tensor& y = e.out(0);
    y.reset(computeType(x), shape);
    const auto xs = rowMajorStrides(x.shape);
    Dims src(static_cast<std::size_t>(r));
    for (int64_t k = 0; k < r; ++k) src[static_cast<std::size_t>(k)] = xs[static_cast<std::size_t>(perm[static_cast<std::size_t>(k)])];
    const int64_t n = y.count();
    if (n == 0) return;
    if (r == 0) {
        copyElement(x, 0, y, 0);
        return;
    }
    if (x.storage() == Storage::real && transposeFast(x.f.data(), y.f.data(), x.shape, perm)) return;
    if (x.storage() == Storage::integer && transposeFast(x.i.data(), y.i.data(), x.shape, perm)) return;
    Dims idx(static_cast<std::size_t>(r), 0);
    const int64_t inner = shape.back(), innerStride = src.back();
    int64_t off = 0;
    for (int64_t o = 0; o < n; o += inner) {
        if (x.storage() == Storage::real) {
            const float* px = x.f.data() + off;
            float* py = y.f.data() + o;
            for (int64_t k = 0; k < inner; ++k) py[k] = px[k * innerStride];
        } else {
            for (int64_t k = 0; k < inner; ++k) copyElement(x, off + k * innerStride, y, o + k);
        }
        for (int64_t d = r - 1; d-- > 0;) {
            ++idx[static_cast<std::size_t>(d)];
            off += src[static_cast<std::size_t>(d)];
            if (idx[static_cast<std::size_t>(d)] < shape[static_cast<std::size_t>(d)]) break;
            off -= src[static_cast<std::size_t>(d)] * shape[static_cast<std::size_t>(d)];
            idx[static_cast<std::size_t>(d)] = 0;
        }
    }
}

// Gathers a strided box of `x` into `y`: per output axis a start and a step
// in the input, for the given output shape.
void stridedCopy(const Tensor& x, Tensor& y, std::span<const int64_t> start, std::span<const int64_t> step, std::span<const int64_t> outShape) {
    const auto xs = rowMajorStrides(x.shape);
    const std::size_t r = x.shape.size();
    int64_t n = 1;
    for (int64_t d : outShape) n *= d;
    if (n == 0) return;
    int64_t base = 0;
    for (std::size_t k = 0; k < r; ++k) base += start[k] * xs[k];
    Dims idx(r, 0);
    for (int64_t o = 0; o < n; ++o) {
        int64_t off = base;
        for (std::size_t k = 0; k < r; ++k) off += idx[k] * step[k] * xs[k];
        copyElement(x, off, y, o);
        for (std::size_t k = r; k-- > 0;) {
            if (++idx[k] < outShape[k]) break;
            idx[k] = 0;
        }
    }
}

struct SliceSpec {
    Dims start, step, length;
    Dims squeeze; // 1 where the axis goes
};

SliceSpec sliceByIndex(Exec& e, const Tensor& x) {
    const int64_t r = x.rank();
    const auto begin = e.ints("begin");
    const auto end = e.ints("end");
    auto getMask = [&](const char* name) {
        Dims m(static_cast<std::size_t>(r), 0);
        if (e.has(name)) {
            const auto v = e.ints(name);
            if (static_cast<int64_t>(v.size()) != r) e.fail(std::string(name) + " has the wrong length");
            for (int64_t k = 0; k < r; ++k) m[static_cast<std::size_t>(k)] = v[static_cast<std::size_t>(k)] != 0;
        }
        return m;
    };
    Dims stride(static_cast<std::size_t>(r), 1);
    if (e.has("stride")) stride = e.ints("stride");
    const auto bm = getMask("begin_mask"), em = getMask("end_mask"), sm = getMask("squeeze_mask");
    if (static_cast<int64_t>(begin.size()) != r || static_cast<int64_t>(end.size()) != r || static_cast<int64_t>(stride.size()) != r)
        e.fail("begin, end and stride must have one entry per axis");
    SliceSpec s;
    for (int64_t k = 0; k < r; ++k) {
        const auto u = static_cast<std::size_t>(k);
        const int64_t n = x.shape[u];
        const int64_t st = stride[u];
        if (st == 0) e.fail("zero stride");
        if (sm[u]) {
            int64_t b = bm[u] ? (st > 0 ? 0 : n - 1) : begin[u];
            if (b < 0) b += n;
            if (b < 0 || b >= n) e.fail("squeezed index " + std::to_string(begin[u]) + " outside dimension " + std::to_string(n));
            s.start.push_back(b);
            s.step.push_back(1);
            s.length.push_back(1);
            s.squeeze.push_back(true);
            continue;
        }
        int64_t b, en;
        if (bm[u]) b = st > 0 ? 0 : n - 1;
        else {
            b = begin[u] < 0 ? begin[u] + n : begin[u];
            b = st > 0 ? std::clamp<int64_t>(b, 0, n) : std::clamp<int64_t>(b, -1, n - 1);
        }
        if (em[u]) en = st > 0 ? n : -1;
        else {
            en = end[u] < 0 ? end[u] + n : end[u];
            en = st > 0 ? std::clamp<int64_t>(en, 0, n) : std::clamp<int64_t>(en, -1, n - 1);
        }
        const int64_t len = st > 0 ? std::max<int64_t>(0, (en - b + st - 1) / st) : std::max<int64_t>(0, (b - en + (-st) - 1) / (-st));
        s.start.push_back(len > 0 ? b : 0);
        s.step.push_back(st);
        s.length.push_back(len);
        s.squeeze.push_back(false);
    }
    return s;
}

void sliceCommon(Exec& e, const Tensor& x, const SliceSpec& s) {
    Dims outShape;
    for (std::size_t k = 0; k < s.length.size(); ++k)
        if (!s.squeeze[k]) outShape.push_back(s.length[k]);
    Tensor& y = e.out(0);
    y.reset(computeType(x), outShape);
    stridedCopy(x, y, s.start, s.step, s.length);
}

void sliceBySize(Exec& e) {
    const Tensor& x = e.in("x");
    const auto begin = e.ints("begin");
    const auto size = e.ints("size");
    const int64_t r = x.rank();
    if (static_cast<int64_t>(begin.size()) != r || static_cast<int64_t>(size.size()) != r) e.fail("begin and size need one entry per axis");
    SliceSpec s;
    for (int64_t k = 0; k < r; ++k) {
        const auto u = static_cast<std::size_t>(k);
        const int64_t n = x.shape[u];
        int64_t b = begin[u] < 0 ? begin[u] + n : begin[u];
        if (b < 0 || b > n) e.fail("begin outside the dimension");
        const int64_t len = size[u] == -1 ? n - b : size[u];
        if (len < 0 || b + len > n) e.fail("slice of size " + std::to_string(size[u]) + " at " + std::to_string(b) + " exceeds dimension " + std::to_string(n));
        s.start.push_back(b);
        s.step.push_back(1);
        s.length.push_back(len);
        s.squeeze.push_back(false);
    }
    sliceCommon(e, x, s);
}

void concat(Exec& e) {
    const auto values = e.tuple("values");
    if (values.empty()) e.fail("nothing to concatenate");
    const Tensor& first = *values[0];
    const int64_t axis = normAxis(e, e.integer("axis"), first.rank());
    const bool interleave = e.flag("interleave", false);
    Dims shape = first.shape;
    shape[static_cast<std::size_t>(axis)] = 0;
    for (const Tensor* v : values) {
        if (v->rank() != first.rank() || v->storage() != first.storage()) e.fail("inputs differ in rank or type");
        for (int64_t k = 0; k < first.rank(); ++k)
            if (k != axis && v->shape[static_cast<std::size_t>(k)] != first.shape[static_cast<std::size_t>(k)])
                e.fail("inputs " + shapeText(first.shape) + " and " + shapeText(v->shape) + " differ off the concatenation axis");
        if (interleave && v->shape != first.shape) e.fail("interleaved inputs must have equal shapes");
        shape[static_cast<std::size_t>(axis)] += v->shape[static_cast<std::size_t>(axis)];
    }
    Tensor& y = e.out(0);
    y.reset(computeType(first), shape);
    int64_t outer = 1, inner = 1;
    for (int64_t k = 0; k < axis; ++k) outer *= shape[static_cast<std::size_t>(k)];
    for (std::size_t k = static_cast<std::size_t>(axis) + 1; k < shape.size(); ++k) inner *= shape[k];
    const int64_t total = shape[static_cast<std::size_t>(axis)];
    if (interleave) {
        const int64_t n = first.shape[static_cast<std::size_t>(axis)];
        const auto m = static_cast<int64_t>(values.size());
        for (int64_t o = 0; o < outer; ++o)
            for (int64_t i = 0; i < n; ++i)
                for (int64_t v = 0; v < m; ++v) copyRun(*values[static_cast<std::size_t>(v)], (o * n + i) * inner, y, (o * total + i * m + v) * inner, inner);
        return;
    }
    int64_t at = 0;
    for (const Tensor* v : values) {
        const int64_t n = v->shape[static_cast<std::size_t>(axis)];
        for (int64_t o = 0; o < outer; ++o) copyRun(*v, o * n * inner, y, (o * total + at) * inner, n * inner);
        at += n;
    }
}

void split(Exec& e) {
    const Tensor& x = e.in("x");
    const int64_t axis = normAxis(e, e.integer("axis"), x.rank());
    const int64_t dim = x.shape[static_cast<std::size_t>(axis)];
    Dims sizes;
    if (e.has("split_sizes")) {
        sizes = e.ints("split_sizes");
    } else {
        const int64_t n = e.integer("num_splits", static_cast<int64_t>(e.outputCount()));
        if (n <= 0 || dim % n != 0) e.fail("dimension " + std::to_string(dim) + " does not split into " + std::to_string(n) + " pieces");
        sizes.assign(static_cast<std::size_t>(n), dim / n);
    }
    int64_t sum = 0;
    for (int64_t s : sizes) {
        if (s < 0) e.fail("negative split size");
        sum += s;
    }
    if (sum != dim || sizes.size() != e.outputCount()) e.fail("split sizes do not match the dimension or the outputs");
    int64_t outer = 1, inner = 1;
    for (int64_t k = 0; k < axis; ++k) outer *= x.shape[static_cast<std::size_t>(k)];
    for (std::size_t k = static_cast<std::size_t>(axis) + 1; k < x.shape.size(); ++k) inner *= x.shape[k];
    int64_t at = 0;
    for (std::size_t p = 0; p < sizes.size(); ++p) {
        Dims shape = x.shape;
        shape[static_cast<std::size_t>(axis)] = sizes[p];
        Tensor& y = e.out(p);
        y.reset(computeType(x), shape);
        for (int64_t o = 0; o < outer; ++o) copyRun(x, (o * dim + at) * inner, y, o * sizes[p] * inner, sizes[p] * inner);
        at += sizes[p];
    }
}

void stack(Exec& e) {
    const auto values = e.tuple("values");
    if (values.empty()) e.fail("nothing to stack");
    const Tensor& first = *values[0];
    const int64_t axis = normAxis(e, e.integer("axis"), first.rank() + 1);
    for (const Tensor* v : values)
        if (v->shape != first.shape || v->storage() != first.storage()) e.fail("stacked inputs must have equal shapes and types");
    Dims shape = first.shape;
    shape.insert(shape.begin() + axis, static_cast<int64_t>(values.size()));
    Tensor& y = e.out(0);
    y.reset(computeType(first), shape);
    int64_t outer = 1, inner = 1;
    for (int64_t k = 0; k < axis; ++k) outer *= first.shape[static_cast<std::size_t>(k)];
    for (std::size_t k = static_cast<std::size_t>(axis); k < first.shape.size(); ++k) inner *= first.shape[k];
    const auto m = static_cast<int64_t>(values.size());
    for (int64_t o = 0; o < outer; ++o)
        for (int64_t v = 0; v < m; ++v) copyRun(*values[static_cast<std::size_t>(v)], o * inner, y, (o * m + v) * inner, inner);
}

void expandDims(Exec& e) {
    const Tensor& x = e.in("x");
    auto axes = e.ints("axes");
    const int64_t outRank = x.rank() + static_cast<int64_t>(axes.size());
    for (auto& a : axes) a = normAxis(e, a, outRank);
    std::sort(axes.begin(), axes.end());
    Dims shape;
    std::size_t src = 0, ai = 0;
    for (int64_t k = 0; k < outRank; ++k) {
        if (ai < axes.size() && axes[ai] == k) {
            shape.push_back(1);
            ++ai;
        } else {
            if (src >= x.shape.size()) e.fail("repeated axes");
            shape.push_back(x.shape[src++]);
        }
    }
    reshapeTo(e, x, shape);
}

void squeeze(Exec& e) {
    const Tensor& x = e.in("x");
    Dims drop(x.shape.size(), 0);
    if (e.has("axes")) {
        for (int64_t a : e.ints("axes")) {
            const int64_t k = normAxis(e, a, x.rank());
            drop[static_cast<std::size_t>(k)] = x.shape[static_cast<std::size_t>(k)] == 1;
        }
    } else {
        for (std::size_t k = 0; k < x.shape.size(); ++k) drop[k] = x.shape[k] == 1;
    }
    Dims shape;
    for (std::size_t k = 0; k < x.shape.size(); ++k)
        if (!drop[k]) shape.push_back(x.shape[k]);
    reshapeTo(e, x, shape);
}

void pad(Exec& e) {
    const Tensor& x = e.in("x");
    const auto amounts = e.ints("pad");
    const std::string mode = e.text("mode", "constant");
    const auto value = static_cast<float>(e.real("constant_val", 0));
    if (amounts.size() % 2 || static_cast<int64_t>(amounts.size() / 2) > x.rank()) e.fail("pad needs an even number of entries, two per padded axis");
    const std::size_t r = x.shape.size(), first = r - amounts.size() / 2;
    Dims before(r, 0), shape = x.shape;
    for (std::size_t k = first; k < r; ++k) {
        const int64_t b = amounts[2 * (k - first)], a = amounts[2 * (k - first) + 1];
        if (b < 0 || a < 0) e.fail("negative padding");
        if (mode == "reflect" && (b > x.shape[k] - 1 || a > x.shape[k] - 1)) e.fail("reflect padding larger than the dimension allows");
        if (mode == "replicate" && x.shape[k] == 0 && (a || b)) e.fail("cannot replicate an empty dimension");
        before[k] = b;
        shape[k] += b + a;
    }
    if (mode != "constant" && mode != "reflect" && mode != "replicate") e.fail("unknown pad mode \"" + mode + "\"");
    Tensor& y = e.out(0);
    y.reset(computeType(x), shape);
    const auto xs = rowMajorStrides(x.shape);
    Dims idx(r, 0);
    const int64_t n = y.count();
    for (int64_t o = 0; o < n; ++o) {
        int64_t off = 0;
        bool outside = false;
        for (std::size_t k = 0; k < r; ++k) {
            int64_t s = idx[k] - before[k];
            const int64_t d = x.shape[k];
            if (s < 0 || s >= d) {
                if (mode == "constant") outside = true;
                else if (mode == "reflect") s = s < 0 ? -s : 2 * (d - 1) - s;
                else s = s < 0 ? 0 : d - 1;
            }
            off += s * xs[k];
        }
        if (outside) {
            if (y.storage() == Storage::real) y.f[static_cast<std::size_t>(o)] = value;
            else y.i[static_cast<std::size_t>(o)] = static_cast<int32_t>(value);
        } else {
            copyElement(x, off, y, o);
        }
        for (std::size_t k = r; k-- > 0;) {
            if (++idx[k] < shape[k]) break;
            idx[k] = 0;
        }
    }
}

int64_t checkIndex(Exec& e, int64_t v, int64_t n) {
    // Negative indices count from the end (older opsets); everything is bounds-checked.
    if (v < 0) v += n;
    if (v < 0 || v >= n) e.fail("index " + std::to_string(v) + " outside a dimension of " + std::to_string(n));
    return v;
}

void gather(Exec& e) {
    const Tensor& x = e.in("x");
    const Tensor& ind = e.in("indices");
    const int64_t axis = normAxis(e, e.integer("axis", 0), x.rank());
    const int64_t b = e.integer("batch_dims", 0);
    if (b < 0 || b > axis || b > ind.rank()) e.fail("invalid batch_dims");
    for (int64_t k = 0; k < b; ++k)
        if (x.shape[static_cast<std::size_t>(k)] != ind.shape[static_cast<std::size_t>(k)]) e.fail("batch dimensions differ");
    Dims shape(x.shape.begin(), x.shape.begin() + axis);
    shape.insert(shape.end(), ind.shape.begin() + b, ind.shape.end());
    shape.insert(shape.end(), x.shape.begin() + axis + 1, x.shape.end());
    Tensor& y = e.out(0);
    y.reset(computeType(x), shape);
    int64_t batch = 1, mid = 1, inner = 1, per = 1;
    for (int64_t k = 0; k < b; ++k) batch *= x.shape[static_cast<std::size_t>(k)];
    for (int64_t k = b; k < axis; ++k) mid *= x.shape[static_cast<std::size_t>(k)];
    for (std::size_t k = static_cast<std::size_t>(axis) + 1; k < x.shape.size(); ++k) inner *= x.shape[k];
    for (std::size_t k = static_cast<std::size_t>(b); k < ind.shape.size(); ++k) per *= ind.shape[k];
    const int64_t n = x.shape[static_cast<std::size_t>(axis)];
    int64_t o = 0;
    for (int64_t bi = 0; bi < batch; ++bi)
        for (int64_t m = 0; m < mid; ++m)
            for (int64_t p = 0; p < per; ++p) {
                const int64_t idx = checkIndex(e, static_cast<int64_t>(ind.at(bi * per + p)), n);
                copyRun(x, ((bi * mid + m) * n + idx) * inner, y, o, inner);
                o += inner;
            }
}

void gatherAlongAxis(Exec& e) {
    const Tensor& x = e.in("x");
    const Tensor& ind = e.in("indices");
    const int64_t axis = normAxis(e, e.integer("axis", 0), x.rank());
    if (ind.rank() != x.rank()) e.fail("indices must have the input's rank");
    for (int64_t k = 0; k < x.rank(); ++k)
        if (k != axis && ind.shape[static_cast<std::size_t>(k)] != x.shape[static_cast<std::size_t>(k)]) e.fail("indices differ in shape off the axis");
    Tensor& y = e.out(0);
    y.reset(computeType(x), ind.shape);
    const auto xs = rowMajorStrides(x.shape);
    Dims idx(ind.shape.size(), 0);
    for (int64_t o = 0; o < y.count(); ++o) {
        int64_t off = 0;
        for (std::size_t k = 0; k < idx.size(); ++k)
            off += (static_cast<int64_t>(k) == axis ? checkIndex(e, static_cast<int64_t>(ind.at(o)), x.shape[k]) : idx[k]) * xs[k];
        copyElement(x, off, y, o);
        for (std::size_t k = idx.size(); k-- > 0;) {
            if (++idx[k] < ind.shape[k]) break;
            idx[k] = 0;
        }
    }
}

void tile(Exec& e) {
    const Tensor& x = e.in("x");
    const auto reps = e.ints("reps");
    if (static_cast<int64_t>(reps.size()) != x.rank()) e.fail("reps needs one entry per axis");
    Dims shape = x.shape;
    for (std::size_t k = 0; k < shape.size(); ++k) {
        if (reps[k] <= 0) e.fail("reps must be positive");
        shape[k] *= reps[k];
    }
    Tensor& y = e.out(0);
    y.reset(computeType(x), shape);
    const auto xs = rowMajorStrides(x.shape);
    Dims idx(shape.size(), 0);
    for (int64_t o = 0; o < y.count(); ++o) {
        int64_t off = 0;
        for (std::size_t k = 0; k < idx.size(); ++k) off += (idx[k] % x.shape[k]) * xs[k];
        copyElement(x, off, y, o);
        for (std::size_t k = idx.size(); k-- > 0;) {
            if (++idx[k] < shape[k]) break;
            idx[k] = 0;
        }
    }
}

void fillWith(Exec& e, Dims shape) {
    const Tensor* v = e.opt("value");
    Tensor& y = e.out(0);
    for (int64_t d : shape)
        if (d < 0) e.fail("negative dimension");
    y.reset(v ? computeType(*v) : DType::fp32, shape);
    const double value = v ? v->at(0) : 0.0;
    if (y.storage() == Storage::real) std::fill(y.f.begin(), y.f.end(), static_cast<float>(value));
    else std::fill(y.i.begin(), y.i.end(), static_cast<int32_t>(value));
}

void range1d(Exec& e) {
    const Tensor& start = e.in("start");
    const double s = start.at(0), en = e.in("end").at(0), st = e.in("step").at(0);
    if (st == 0) e.fail("zero step");
    const double len = std::ceil((en - s) / st);
    if (!(len < 1e9)) e.fail("range too long");
    const auto n = static_cast<int64_t>(std::max(0.0, len));
    Tensor& y = e.out(0);
    y.reset(computeType(start), {n});
    for (int64_t k = 0; k < n; ++k) {
        if (y.storage() == Storage::real) y.f[static_cast<std::size_t>(k)] = static_cast<float>(s + static_cast<double>(k) * st);
        else y.i[static_cast<std::size_t>(k)] = static_cast<int32_t>(s + static_cast<double>(k) * st);
    }
}

void readState(Exec& e) {
    const MultiArray& s = e.state("input");
    Tensor& y = e.out(0);
    y.reset(DType::fp32, s.shape());
    const auto* h = static_cast<const uint16_t*>(s.rawData());
    for (std::size_t k = 0; k < y.f.size(); ++k) y.f[k] = halfToFloat(h[k]);
}

void writeState(Exec& e) {
    MultiArray& s = e.state("input");
    const Tensor& d = e.in("data");
    if (d.shape != s.shape()) e.fail("data of shape " + shapeText(d.shape) + " for a state of shape " + shapeText(s.shape()));
    auto* h = static_cast<uint16_t*>(s.rawData());
    for (int64_t k = 0; k < d.count(); ++k) h[k] = floatToHalf(static_cast<float>(d.at(k)));
}

void sliceUpdate(Exec& e) {
    const Tensor& x = e.in("x");
    const Tensor& u = e.in("update");
    const SliceSpec s = sliceByIndex(e, x);
    Dims sliceShape;
    int64_t n = 1;
    for (std::size_t k = 0; k < s.length.size(); ++k) {
        if (!s.squeeze[k]) sliceShape.push_back(s.length[k]);
        n *= s.length[k];
    }
    if (u.shape != sliceShape || u.storage() != x.storage()) e.fail("update of shape " + shapeText(u.shape) + " for a slice of shape " + shapeText(sliceShape));
    Tensor& y = e.out(0);
    y.reset(computeType(x), x.shape);
    copyRun(x, 0, y, 0, x.count());
    const auto xs = rowMajorStrides(x.shape);
    Dims idx(s.length.size(), 0);
    for (int64_t o = 0; o < n; ++o) {
        int64_t off = 0;
        for (std::size_t k = 0; k < idx.size(); ++k) off += (s.start[k] + idx[k] * s.step[k]) * xs[k];
        copyElement(u, o, y, off);
        for (std::size_t k = idx.size(); k-- > 0;) {
            if (++idx[k] < s.length[k]) break;
            idx[k] = 0;
        }
    }
}

void bandPart(Exec& e) {
    const Tensor& x = e.in("x");
    const int64_t lower = e.integer("lower", -1), upper = e.integer("upper", -1);
    if (x.rank() < 2) e.fail("band_part needs rank 2 or more");
    Tensor& y = e.out(0);
    y.reset(computeType(x), x.shape);
    const int64_t M = x.shape[x.shape.size() - 2], N = x.shape.back();
    for (int64_t o = 0; o < x.count(); ++o) {
        const int64_t m = (o / N) % M, n = o % N;
        const bool keep = (lower < 0 || m - n <= lower) && (upper < 0 || n - m <= upper);
        if (keep) copyElement(x, o, y, o);
        else if (y.storage() == Storage::real) y.f[static_cast<std::size_t>(o)] = 0;
        else y.i[static_cast<std::size_t>(o)] = 0;
    }
}

void cumsum(Exec& e) {
    const Tensor& x = e.in("x");
    const int64_t axis = normAxis(e, e.integer("axis", 0), x.rank());
    const bool exclusive = e.flag("exclusive", false), reverse = e.flag("reverse", false);
    Tensor& y = e.out(0);
    y.reset(computeType(x), x.shape);
    int64_t outer = 1, inner = 1;
    for (int64_t k = 0; k < axis; ++k) outer *= x.shape[static_cast<std::size_t>(k)];
    for (std::size_t k = static_cast<std::size_t>(axis) + 1; k < x.shape.size(); ++k) inner *= x.shape[k];
    const int64_t n = x.shape[static_cast<std::size_t>(axis)];
    for (int64_t o = 0; o < outer; ++o)
        for (int64_t in = 0; in < inner; ++in) {
            double acc = 0;
            for (int64_t s = 0; s < n; ++s) {
                const int64_t k = reverse ? n - 1 - s : s;
                const int64_t off = (o * n + k) * inner + in;
                const double v = x.at(off);
                if (!exclusive) acc += v;
                if (y.storage() == Storage::real) y.f[static_cast<std::size_t>(off)] = static_cast<float>(acc);
                else y.i[static_cast<std::size_t>(off)] = static_cast<int32_t>(acc);
                if (exclusive) acc += v;
            }
        }
}

} // namespace

void copyRun(const Tensor& src, int64_t from, Tensor& dst, int64_t to, int64_t n) {
    if (n <= 0) return;
    switch (src.storage()) {
    case Storage::real: copyWords(dst.f.data() + to, src.f.data() + from, n); break;
    case Storage::integer: copyWords(dst.i.data() + to, src.i.data() + from, n); break;
    case Storage::text:
        for (int64_t k = 0; k < n; ++k) dst.s[static_cast<std::size_t>(to + k)] = src.s[static_cast<std::size_t>(from + k)];
        break;
    }
}

void registerShapeKernels(KernelTable& t) {
    t["reshape"] = reshape;
    t["transpose"] = transpose;
    t["slice_by_index"] = [](Exec& e) {
        const Tensor& x = e.in("x");
        sliceCommon(e, x, sliceByIndex(e, x));
    };
    t["slice_by_size"] = sliceBySize;
    t["concat"] = concat;
    t["split"] = split;
    t["stack"] = stack;
    t["expand_dims"] = expandDims;
    t["squeeze"] = squeeze;
    t["pad"] = pad;
    t["gather"] = gather;
    t["gather_along_axis"] = gatherAlongAxis;
    t["tile"] = tile;
    t["fill"] = [](Exec& e) { fillWith(e, e.ints("shape")); };
    t["fill_like"] = [](Exec& e) { fillWith(e, e.in("ref_tensor").shape); };
    t["range_1d"] = range1d;
    t["shape"] = [](Exec& e) {
        const Tensor& x = e.in("x");
        Tensor& y = e.out(0);
        y.reset(DType::int32, {x.rank()});
        for (std::size_t k = 0; k < x.shape.size(); ++k) y.i[k] = static_cast<int32_t>(x.shape[k]);
    };
    t["flatten2d"] = [](Exec& e) {
        const Tensor& x = e.in("x");
        const int64_t axis = e.integer("axis", 1);
        const int64_t a = axis < 0 ? axis + x.rank() : axis;
        if (a < 0 || a > x.rank()) e.fail("axis out of range");
        int64_t lead = 1;
        for (int64_t k = 0; k < a; ++k) lead *= x.shape[static_cast<std::size_t>(k)];
        reshapeTo(e, x, {lead, lead == 0 ? 0 : x.count() / lead});
    };
    t["read_state"] = readState;
    t["write_state"] = writeState;
    t["slice_update"] = sliceUpdate;
    t["band_part"] = bandPart;
    t["cumsum"] = cumsum;
}

} // namespace brannowick::ml::runtime

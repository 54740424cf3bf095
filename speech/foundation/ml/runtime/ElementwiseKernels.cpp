// Element-wise unary and binary operations with NumPy broadcasting, activations,
// softmax, normalisations and reductions. Real values are 32-bit floats; NaN
// passes through every element-wise operation unchanged.
#include "speech/foundation/ml/runtime/internal/Kernel.h"
#include "speech/foundation/ml/runtime/internal/WorkerPool.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace brannowick::ml::runtime {

namespace {

inline float sigmoidf(float x) { return 1.0f / (1.0f + std::exp(-x)); }

bool haveAvx2Fma() {
    static const bool ok = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return ok;
}

// Elements per piece when a kernel is split over the worker pool. Handing a
// job to the pool costs some microseconds, so a piece must take longer than
// that: a plain pass over memory (add, relu) manages about 6 elements a
// nanosecond on one core, an exponential or a normalisation about 1.
constexpr int64_t kCheapGrain = 131072;
constexpr int64_t kCostlyGrain = 16384;

// Calls fn(begin, end) over element ranges covering [0, n), split over the
// worker pool in pieces of at least `grain` when there are two or more.
// Ranges start on 16-element (64-byte) boundaries so two threads never write
// one cache line.
template <class F> void parallelElements(int64_t n, int64_t grain, const F& fn) {
    if (n < 2 * grain) {
        if (n > 0) fn(int64_t{0}, n);
        return;
    }
    constexpr int64_t kBlock = 16;
    WorkerPool::shared().parallelFor((n + kBlock - 1) / kBlock, grain / kBlock,
                                     [&fn, n](int64_t b, int64_t e) { fn(b * kBlock, std::min(n, e * kBlock)); });
}

// As parallelElements, over rows of `width` elements each.
template <class F> void parallelRows(int64_t rows, int64_t width, int64_t grain, const F& fn) {
    const int64_t rowGrain = std::max<int64_t>(1, grain / std::max<int64_t>(width, 1));
    if (rows < 2 * rowGrain) {
        if (rows > 0) fn(int64_t{0}, rows);
        return;
    }
    WorkerPool::shared().parallelFor(rows, rowGrain, [&fn](int64_t b, int64_t e) { fn(b, e); });
}

// e^x for eight lanes: x = n ln2 + r with |r| <= ln2/2, e^r from a degree-7
// polynomial, 2^n through the exponent bits. Within a few ulp of expf over
// [-87.3, 88.3]; outside it stays at e^-87.3 or e^88.3 (callers add it to 1,
// where that cannot be seen), and past float overflow (88.72) it is +inf as
// expf's is, so 1 / (1 + e^x) and x times it give what the plain loop gives. NaN lanes are not handled here: callers put x back
// where it was NaN.
__attribute__((target("avx2,fma"))) inline __m256 exp8(__m256 in) {
    const __m256 overflow = _mm256_cmp_ps(in, _mm256_set1_ps(88.7228f), _CMP_GT_OQ);
    const __m256 x = _mm256_min_ps(_mm256_max_ps(in, _mm256_set1_ps(-87.3f)), _mm256_set1_ps(88.3f));
    const __m256 n = _mm256_round_ps(_mm256_mul_ps(x, _mm256_set1_ps(1.44269504088896341f)), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    __m256 r = _mm256_fnmadd_ps(n, _mm256_set1_ps(0.693359375f), x);
    r = _mm256_fnmadd_ps(n, _mm256_set1_ps(-2.12194440e-4f), r);
    __m256 p = _mm256_set1_ps(1.9875691500e-4f);
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(1.3981999507e-3f));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(8.3334519073e-3f));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(4.1665795894e-2f));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(1.6666665459e-1f));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(5.0000001201e-1f));
    p = _mm256_fmadd_ps(p, _mm256_mul_ps(r, r), _mm256_add_ps(r, _mm256_set1_ps(1.0f)));
    const __m256i bits = _mm256_slli_epi32(_mm256_add_epi32(_mm256_cvtps_epi32(n), _mm256_set1_epi32(127)), 23);
    return _mm256_blendv_ps(_mm256_mul_ps(p, _mm256_castsi256_ps(bits)), _mm256_set1_ps(std::numeric_limits<float>::infinity()), overflow);
}

// out = sigmoid(in), or in * sigmoid(in) with `times`, eight lanes at a time;
// returns how many leading elements it wrote (the caller's plain loop does the rest).
__attribute__((target("avx2,fma"))) std::size_t sigmoidAvx2(const float* in, float* out, std::size_t n, bool times) {
    const __m256 one = _mm256_set1_ps(1.0f);
    std::size_t k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m256 x = _mm256_loadu_ps(in + k);
        __m256 y = _mm256_div_ps(one, _mm256_add_ps(one, exp8(_mm256_sub_ps(_mm256_setzero_ps(), x))));
        if (times) y = _mm256_mul_ps(x, y);
        y = _mm256_blendv_ps(y, x, _mm256_cmp_ps(x, x, _CMP_UNORD_Q));
        _mm256_storeu_ps(out + k, y);
    }
    return k;
}

// A unary op on reals: `vector(in, out, n)` writes a leading part where the
// CPU has AVX2 and FMA and returns its length; `plain(v)` does the rest (and
// is the reference the tests compare the vector body with).
template <class Vector, class Plain> void unaryWithVectorBody(Exec& e, int64_t grain, Vector vector, Plain plain) {
    const Tensor& x = e.in("x");
    Tensor& y = e.out(0);
    if (x.storage() != Storage::real) e.fail("expects a floating-point input");
    y.reset(DType::fp32, x.shape);
    const float* in = x.f.data();
    float* out = y.f.data();
    const bool avx2 = haveAvx2Fma();
    parallelElements(static_cast<int64_t>(x.f.size()), grain, [&](int64_t begin, int64_t end) {
        const auto b = static_cast<std::size_t>(begin), n = static_cast<std::size_t>(end - begin);
        const std::size_t done = avx2 ? vector(in + b, out + b, n) : 0;
        for (std::size_t k = b + done; k < b + n; ++k) out[k] = plain(in[k]);
    });
}

// sigmoid and silu.
void sigmoidKernel(Exec& e, bool times) {
    unaryWithVectorBody(
        e, kCostlyGrain, [times](const float* in, float* out, std::size_t n) { return sigmoidAvx2(in, out, n, times); },
        [times](float v) { return times ? v * sigmoidf(v) : sigmoidf(v); });
}

// max(0, x) eight lanes at a time; returns how many leading elements it wrote.
// maxps returns its second operand when either is NaN, and -0 when both are
// zeros, so NaN and -0 pass through as in the plain `x < 0 ? 0 : x`.
__attribute__((target("avx2,fma"))) std::size_t reluAvx2(const float* in, float* out, std::size_t n) {
    const __m256 zero = _mm256_setzero_ps();
    std::size_t k = 0;
    for (; k + 32 <= n; k += 32) {
        _mm256_storeu_ps(out + k, _mm256_max_ps(zero, _mm256_loadu_ps(in + k)));
        _mm256_storeu_ps(out + k + 8, _mm256_max_ps(zero, _mm256_loadu_ps(in + k + 8)));
        _mm256_storeu_ps(out + k + 16, _mm256_max_ps(zero, _mm256_loadu_ps(in + k + 16)));
        _mm256_storeu_ps(out + k + 24, _mm256_max_ps(zero, _mm256_loadu_ps(in + k + 24)));
    }
    for (; k + 8 <= n; k += 8) _mm256_storeu_ps(out + k, _mm256_max_ps(zero, _mm256_loadu_ps(in + k)));
    return k;
}

void reluKernel(Exec& e) {
    unaryWithVectorBody(e, kCheapGrain, reluAvx2, [](float v) { return v < 0.0f ? 0.0f : v; });
}

// ---------------------------------------------------------------- unary

// Most of these call a libm function: costly per element.
template <class F> void unaryReal(Exec& e, F fn) {
    unaryWithVectorBody(e, kCostlyGrain, [](const float*, float*, std::size_t) { return std::size_t{0}; }, fn);
}

// Ops defined on integers as well keep integer inputs integer.
template <class F, class G> void unaryAny(Exec& e, F realFn, G intFn) {
    const Tensor& x = e.in("x");
    if (x.storage() == Storage::real) return unaryReal(e, realFn);
    Tensor& y = e.out(0);
    y.reset(DType::int32, x.shape);
    for (std::size_t k = 0; k < x.i.size(); ++k) y.i[k] = intFn(x.i[k]);
}

#define UNARY(NAME, EXPR)                                                                         \
    t[NAME] = [](Exec& e) { unaryReal(e, [](float x) { return EXPR; }); }

void registerUnary(KernelTable& t) {
    UNARY("exp", std::exp(x));
    UNARY("exp2", std::exp2(x));
    UNARY("sqrt", std::sqrt(x));
    UNARY("sin", std::sin(x));
    UNARY("cos", std::cos(x));
    UNARY("tan", std::tan(x));
    UNARY("sinh", std::sinh(x));
    UNARY("cosh", std::cosh(x));
    UNARY("asin", std::asin(x));
    UNARY("acos", std::acos(x));
    UNARY("atan", std::atan(x));
    UNARY("atanh", std::atanh(x));
    UNARY("erf", std::erf(x));
    UNARY("floor", std::floor(x));
    UNARY("ceil", std::ceil(x));
    UNARY("round", std::nearbyint(x)); // ties to even under the default rounding mode
    UNARY("tanh", std::tanh(x));
    t["relu"] = reluKernel;
    UNARY("relu6", x < 0.0f ? 0.0f : (x > 6.0f ? 6.0f : x));
    t["sigmoid"] = [](Exec& e) { sigmoidKernel(e, false); };
    t["silu"] = [](Exec& e) { sigmoidKernel(e, true); };
    UNARY("softsign", x / (1.0f + std::fabs(x)));
    UNARY("softplus", x > 0.0f ? x + std::log1p(std::exp(-x)) : std::log1p(std::exp(x)));
    t["abs"] = [](Exec& e) { unaryAny(e, [](float x) { return std::fabs(x); }, [](int32_t v) { return v < 0 ? -v : v; }); };
    t["square"] = [](Exec& e) { unaryAny(e, [](float x) { return x * x; }, [](int32_t v) { return v * v; }); };
    t["sign"] = [](Exec& e) {
        unaryAny(e, [](float x) { return x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : x); }, [](int32_t v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); });
    };
    t["log"] = [](Exec& e) {
        const auto eps = static_cast<float>(e.real("epsilon", 1e-45));
        unaryReal(e, [eps](float x) { return std::log(x + eps); });
    };
    t["rsqrt"] = [](Exec& e) {
        const auto eps = static_cast<float>(e.real("epsilon", 1e-12));
        unaryReal(e, [eps](float x) { return 1.0f / std::sqrt(x + eps); });
    };
    t["inverse"] = [](Exec& e) {
        const auto eps = static_cast<float>(e.real("epsilon", 1e-4));
        unaryReal(e, [eps](float x) { return 1.0f / (x + eps); });
    };
    t["clip"] = [](Exec& e) {
        const auto a = static_cast<float>(e.real("alpha", 0)), b = static_cast<float>(e.real("beta", 0));
        if (e.opsetNumber() >= 17 && !(a < b)) e.fail("clip needs alpha < beta");
        unaryReal(e, [a, b](float x) { return x < a ? a : (x > b ? b : x); });
    };
    t["threshold"] = [](Exec& e) {
        const auto a = static_cast<float>(e.real("alpha", 0));
        unaryAny(e, [a](float x) { return x < a ? a : x; }, [a](int32_t v) { return std::max<int32_t>(v, static_cast<int32_t>(a)); });
    };
    t["gelu"] = [](Exec& e) {
        const std::string mode = e.text("mode", "EXACT");
        if (mode == "EXACT") unaryReal(e, [](float x) { return 0.5f * x * (1.0f + std::erf(x * 0.70710678118654752f)); });
        else if (mode == "TANH_APPROXIMATION")
            unaryReal(e, [](float x) { return 0.5f * x * (1.0f + std::tanh(0.7978845608028654f * (x + 0.044715f * x * x * x))); });
        else if (mode == "SIGMOID_APPROXIMATION") unaryReal(e, [](float x) { return x * sigmoidf(1.702f * x); });
        else e.fail("unknown gelu mode \"" + mode + "\"");
    };
    t["elu"] = [](Exec& e) {
        const auto a = static_cast<float>(e.real("alpha", 1));
        unaryReal(e, [a](float x) { return x > 0.0f || x != x ? x : a * (std::exp(x) - 1.0f); });
    };
    t["leaky_relu"] = [](Exec& e) {
        const auto a = static_cast<float>(e.real("alpha", 0.01));
        unaryReal(e, [a](float x) { return x < 0.0f ? a * x : x; });
    };
    t["thresholded_relu"] = [](Exec& e) {
        const auto a = static_cast<float>(e.real("alpha", 1));
        unaryReal(e, [a](float x) { return x < a ? 0.0f : x; });
    };
    t["linear_activation"] = [](Exec& e) {
        const auto a = static_cast<float>(e.real("alpha", 1)), b = static_cast<float>(e.real("beta", 0));
        unaryReal(e, [a, b](float x) { return a * x + b; });
    };
    t["scaled_tanh"] = [](Exec& e) {
        const auto a = static_cast<float>(e.real("alpha", 1)), b = static_cast<float>(e.real("beta", 1));
        unaryReal(e, [a, b](float x) { return a * std::tanh(b * x); });
    };
    t["sigmoid_hard"] = [](Exec& e) {
        const auto a = static_cast<float>(e.real("alpha", 0.2)), b = static_cast<float>(e.real("beta", 0.5));
        unaryReal(e, [a, b](float x) {
            const float v = a * x + b;
            return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
        });
    };
    t["clamped_relu"] = [](Exec& e) {
        const auto a = static_cast<float>(e.real("alpha", 0)), b = static_cast<float>(e.real("beta", 6));
        unaryReal(e, [a, b](float x) {
            const float v = x >= 0.0f ? x : a * x;
            return v > b ? b : v;
        });
    };
    t["logical_not"] = [](Exec& e) {
        const Tensor& x = e.in("x");
        Tensor& y = e.out(0);
        y.reset(DType::boolean, x.shape);
        for (int64_t k = 0; k < x.count(); ++k) y.i[static_cast<std::size_t>(k)] = x.at(k) == 0;
    };
    t["identity"] = [](Exec& e) { e.out(0) = e.in("x"); };
    t["cast"] = [](Exec& e) {
        const Tensor& x = e.in("x");
        const std::string to = e.text("dtype", "fp32");
        const auto d = dtypeFromName(to);
        if (!d) e.fail("unknown cast type \"" + to + "\"");
        Tensor& y = e.out(0);
        y.reset(*d, x.shape);
        const int64_t n = x.count();
        if (y.storage() == Storage::real) {
            for (int64_t k = 0; k < n; ++k) y.f[static_cast<std::size_t>(k)] = static_cast<float>(x.at(k));
        } else if (*d == DType::boolean) {
            for (int64_t k = 0; k < n; ++k) y.i[static_cast<std::size_t>(k)] = x.at(k) != 0;
        } else if (y.storage() == Storage::integer) {
            for (int64_t k = 0; k < n; ++k) {
                const double v = std::trunc(x.at(k));
                y.i[static_cast<std::size_t>(k)] = v != v ? 0 : static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
            }
        } else {
            e.unsupported("cast to " + to);
        }
    };
}

// ---------------------------------------------------------------- binary with broadcasting

// Calls fn(outIndex, aIndex, bIndex) over the broadcast of a and b, collapsing
// the innermost dimension into a strided run.
template <class F> void broadcastLoop(std::span<const int64_t> out, std::span<const int64_t> a, std::span<const int64_t> b, F fn) {
    const std::size_t r = out.size();
    const Dims sa = broadcastStrides(a, r), sb = broadcastStrides(b, r);
    int64_t total = 1;
    for (int64_t d : out) total *= d;
    if (total == 0) return;
    if (r == 0) {
        fn(0, 0, 0, 1, 0, 0);
        return;
    }
    const int64_t inner = out[r - 1];
    const int64_t ia = sa[r - 1], ib = sb[r - 1];
    Dims idx(r, 0);
    int64_t offA = 0, offB = 0;
    for (int64_t o = 0; o < total; o += inner) {
        fn(o, offA, offB, inner, ia, ib);
        // advance the outer index
        for (std::size_t k = r - 1; k-- > 0;) {
            ++idx[k];
            offA += sa[k];
            offB += sb[k];
            if (idx[k] < out[k]) break;
            offA -= sa[k] * out[k];
            offB -= sb[k] * out[k];
            idx[k] = 0;
        }
    }
}

enum class ResultKind { same, boolean };

// How the operands of a real binary op line up, for the layouts that need no
// broadcast index arithmetic. In each the result has the shape of the larger
// operand.
enum class Layout {
    general,
    same,    // equal shapes
    scalarY, // y holds one element
    scalarX,
    rowY,    // y is a vector along x's last axis: [T, C] and [C] (or [1, C])
    rowX,
};

Layout layoutOf(const Tensor& x, const Tensor& y) {
    if (x.shape == y.shape) return Layout::same;
    const int64_t nx = x.count(), ny = y.count();
    if (ny == 1 && y.rank() <= x.rank()) return Layout::scalarY;
    if (nx == 1 && x.rank() <= y.rank()) return Layout::scalarX;
    auto isRowOf = [](const Tensor& v, int64_t nv, const Tensor& full) {
        return v.rank() >= 1 && v.rank() <= full.rank() && v.shape.back() == full.shape.back() && nv == v.shape.back();
    };
    if (isRowOf(y, ny, x)) return Layout::rowY;
    if (isRowOf(x, nx, y)) return Layout::rowX;
    return Layout::general;
}

// z = fn(x, y) for a layout other than general; the operands keep their order
// (a - b, a / b) whichever one is broadcast.
template <class FR> void binaryFast(Layout layout, const float* px, const float* py, float* pz, int64_t n, int64_t width, FR fn) {
    switch (layout) {
    case Layout::same:
        parallelElements(n, kCheapGrain, [&](int64_t b, int64_t e) {
            for (int64_t k = b; k < e; ++k) pz[k] = fn(px[k], py[k]);
        });
        break;
    case Layout::scalarY: {
        const float v = py[0];
        parallelElements(n, kCheapGrain, [&](int64_t b, int64_t e) {
            for (int64_t k = b; k < e; ++k) pz[k] = fn(px[k], v);
        });
        break;
    }
    case Layout::scalarX: {
        const float v = px[0];
        parallelElements(n, kCheapGrain, [&](int64_t b, int64_t e) {
            for (int64_t k = b; k < e; ++k) pz[k] = fn(v, py[k]);
        });
        break;
    }
    case Layout::rowY:
    case Layout::rowX: {
        // Every row of one operand against the other, a single row.
        const bool rowIsY = layout == Layout::rowY;
        const float* matrix = rowIsY ? px : py;
        const float* row = rowIsY ? py : px;
        parallelRows(width == 0 ? 0 : n / width, width, kCheapGrain, [&](int64_t b, int64_t e) {
            for (int64_t r = b; r < e; ++r) {
                const float* m = matrix + r * width;
                float* o = pz + r * width;
                if (rowIsY)
                    for (int64_t k = 0; k < width; ++k) o[k] = fn(m[k], row[k]);
                else
                    for (int64_t k = 0; k < width; ++k) o[k] = fn(row[k], m[k]);
            }
        });
        break;
    }
    case Layout::general: break;
    }
}

template <class FR, class FI> void binary(Exec& e, FR realFn, FI intFn, ResultKind kind, const char* xn = "x", const char* yn = "y") {
    const Tensor& x = e.in(xn);
    const Tensor& y = e.in(yn);
    Tensor& z = e.out(0);
    const bool real = x.storage() == Storage::real || y.storage() == Storage::real;
    const DType outType = kind == ResultKind::boolean ? DType::boolean : (real ? DType::fp32 : DType::int32);
    if (&z == &x || &z == &y) e.fail("output aliases an input");
    if (real && kind == ResultKind::same) {
        if (const Layout layout = layoutOf(x, y); layout != Layout::general) {
            if (x.storage() != Storage::real || y.storage() != Storage::real) e.fail("operands of different types");
            const Tensor& big = layout == Layout::scalarX || layout == Layout::rowX ? y : x;
            z.reset(outType, big.shape);
            binaryFast(layout, x.f.data(), y.f.data(), z.f.data(), big.count(), big.shape.empty() ? 1 : big.shape.back(), realFn);
            return;
        }
    }
    const auto shape = broadcastShapes(e, x.shape, y.shape);
    z.reset(outType, shape);
    if (real) {
        if (x.storage() != Storage::real || y.storage() != Storage::real) e.fail("operands of different types");
        const float* px = x.f.data();
        const float* py = y.f.data();
        broadcastLoop(shape, x.shape, y.shape, [&](int64_t o, int64_t a, int64_t b, int64_t n, int64_t sa, int64_t sb) {
            if (kind == ResultKind::boolean) {
                int32_t* pz = z.i.data() + o;
                for (int64_t k = 0; k < n; ++k) pz[k] = realFn(px[a + k * sa], py[b + k * sb]) != 0.0f;
            } else {
                float* pz = z.f.data() + o;
                if (sa == 1 && sb == 1)
                    for (int64_t k = 0; k < n; ++k) pz[k] = realFn(px[a + k], py[b + k]);
                else if (sa == 1 && sb == 0) {
                    const float v = py[b];
                    for (int64_t k = 0; k < n; ++k) pz[k] = realFn(px[a + k], v);
                } else
                    for (int64_t k = 0; k < n; ++k) pz[k] = realFn(px[a + k * sa], py[b + k * sb]);
            }
        });
    } else {
        const int32_t* px = x.i.data();
        const int32_t* py = y.i.data();
        broadcastLoop(shape, x.shape, y.shape, [&](int64_t o, int64_t a, int64_t b, int64_t n, int64_t sa, int64_t sb) {
            int32_t* pz = z.i.data() + o;
            for (int64_t k = 0; k < n; ++k) pz[k] = intFn(px[a + k * sa], py[b + k * sb]);
        });
    }
}

inline bool anyNaN(float a, float b) { return a != a || b != b; }

void registerBinary(KernelTable& t) {
    t["add"] = [](Exec& e) { binary(e, [](float a, float b) { return a + b; }, [](int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }, ResultKind::same); };
    t["sub"] = [](Exec& e) { binary(e, [](float a, float b) { return a - b; }, [](int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }, ResultKind::same); };
    t["mul"] = [](Exec& e) { binary(e, [](float a, float b) { return a * b; }, [](int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }, ResultKind::same); };
    t["real_div"] = [](Exec& e) {
        binary(e, [](float a, float b) { return a / b; },
               [](int32_t a, int32_t b) { return b == 0 || (a == INT32_MIN && b == -1) ? 0 : static_cast<int32_t>(std::floor(static_cast<double>(a) / b)); },
               ResultKind::same);
    };
    t["floor_div"] = [](Exec& e) {
        binary(e, [](float a, float b) { return std::floor(a / b); },
               [](int32_t a, int32_t b) { return b == 0 || (a == INT32_MIN && b == -1) ? 0 : static_cast<int32_t>(std::floor(static_cast<double>(a) / b)); },
               ResultKind::same);
    };
    t["mod"] = [](Exec& e) {
        binary(e, [](float a, float b) { return a - std::floor(a / b) * b; },
               [](int32_t a, int32_t b) {
                   if (b == 0 || b == -1) return 0;
                   const int32_t r = a % b;
                   return (r != 0 && ((r < 0) != (b < 0))) ? r + b : r;
               },
               ResultKind::same);
    };
    t["pow"] = [](Exec& e) {
        binary(e, [](float a, float b) { return std::pow(a, b); },
               [](int32_t a, int32_t b) { return b < 0 ? 0 : static_cast<int32_t>(std::pow(static_cast<double>(a), b)); }, ResultKind::same);
    };
    t["maximum"] = [](Exec& e) {
        binary(e, [](float a, float b) { return anyNaN(a, b) ? a + b : std::max(a, b); }, [](int32_t a, int32_t b) { return std::max(a, b); }, ResultKind::same);
    };
    t["minimum"] = [](Exec& e) {
        binary(e, [](float a, float b) { return anyNaN(a, b) ? a + b : std::min(a, b); }, [](int32_t a, int32_t b) { return std::min(a, b); }, ResultKind::same);
    };
#define COMPARE(NAME, OP)                                                                                         \
    t[NAME] = [](Exec& e) {                                                                                       \
        binary(e, [](float a, float b) { return (a OP b) ? 1.0f : 0.0f; }, [](int32_t a, int32_t b) { return static_cast<int32_t>(a OP b); }, \
               ResultKind::boolean);                                                                              \
    }
    COMPARE("equal", ==);
    COMPARE("not_equal", !=);
    COMPARE("less", <);
    COMPARE("less_equal", <=);
    COMPARE("greater", >);
    COMPARE("greater_equal", >=);
    t["logical_and"] = [](Exec& e) { binary(e, [](float a, float b) { return a != 0 && b != 0 ? 1.0f : 0.0f; }, [](int32_t a, int32_t b) { return static_cast<int32_t>(a && b); }, ResultKind::boolean); };
    t["logical_or"] = [](Exec& e) { binary(e, [](float a, float b) { return a != 0 || b != 0 ? 1.0f : 0.0f; }, [](int32_t a, int32_t b) { return static_cast<int32_t>(a || b); }, ResultKind::boolean); };
    t["logical_xor"] = [](Exec& e) { binary(e, [](float a, float b) { return (a != 0) != (b != 0) ? 1.0f : 0.0f; }, [](int32_t a, int32_t b) { return static_cast<int32_t>((a != 0) != (b != 0)); }, ResultKind::boolean); };
    t["select"] = [](Exec& e) {
        const Tensor& c = e.in("cond");
        const Tensor& a = e.in("a");
        const Tensor& b = e.in("b");
        const auto ab = broadcastShapes(e, a.shape, b.shape);
        const auto shape = broadcastShapes(e, c.shape, ab);
        Tensor& z = e.out(0);
        const bool real = a.storage() == Storage::real;
        if (real != (b.storage() == Storage::real)) e.fail("a and b differ in type");
        z.reset(real ? DType::fp32 : a.dtype, shape);
        // Index each operand through its own broadcast strides.
        const std::size_t r = shape.size();
        const auto sc = broadcastStrides(c.shape, r), sa = broadcastStrides(a.shape, r), sb = broadcastStrides(b.shape, r);
        const int64_t total = z.count();
        Dims idx(r, 0);
        for (int64_t o = 0; o < total; ++o) {
            int64_t oc = 0, oa = 0, ob = 0;
            for (std::size_t k = 0; k < r; ++k) {
                oc += idx[k] * sc[k];
                oa += idx[k] * sa[k];
                ob += idx[k] * sb[k];
            }
            const bool pick = c.at(oc) != 0;
            if (real) z.f[static_cast<std::size_t>(o)] = pick ? a.f[static_cast<std::size_t>(oa)] : b.f[static_cast<std::size_t>(ob)];
            else z.i[static_cast<std::size_t>(o)] = pick ? a.i[static_cast<std::size_t>(oa)] : b.i[static_cast<std::size_t>(ob)];
            for (std::size_t k = r; k-- > 0;) {
                if (++idx[k] < shape[k]) break;
                idx[k] = 0;
            }
        }
    };
}

// ---------------------------------------------------------------- softmax, norms, reductions

// Splits a shape around one axis: outer x axis x inner.
void splitAround(std::span<const int64_t> shape, int64_t axis, int64_t& outer, int64_t& n, int64_t& inner) {
    outer = 1;
    inner = 1;
    for (int64_t k = 0; k < axis; ++k) outer *= shape[static_cast<std::size_t>(k)];
    n = shape.empty() ? 1 : shape[static_cast<std::size_t>(axis)];
    for (std::size_t k = static_cast<std::size_t>(axis) + 1; k < shape.size(); ++k) inner *= shape[k];
}

// Lanes of `k + lane < n`, for the partial vector at the end of a row.
__attribute__((target("avx2,fma"))) inline __m256i tailMask(int64_t left) {
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(std::min<int64_t>(left, 8))), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// e^(x - m) for softmax, where x - m <= 0: below exp8's floor (-87.3) the
// result is 0 rather than e^-87.3, so masked (-inf) scores get exactly 0; a
// NaN difference stays NaN and makes the row's sum NaN.
__attribute__((target("avx2,fma"))) inline __m256 softmaxExp8(__m256 d) {
    __m256 v = _mm256_andnot_ps(_mm256_cmp_ps(d, _mm256_set1_ps(-87.3f), _CMP_LT_OQ), exp8(d));
    return _mm256_blendv_ps(v, d, _mm256_cmp_ps(d, d, _CMP_UNORD_Q));
}

// Softmax of contiguous rows of n: the row's maximum, its exponentials and
// their sum, then the scaling, all eight lanes at a time with masked loads
// for a row's last partial vector.
__attribute__((target("avx2,fma"))) void softmaxRowsAvx2(const float* x, float* y, int64_t rows, int64_t n) {
    const __m256 negInf = _mm256_set1_ps(-std::numeric_limits<float>::infinity());
    const int64_t full = n / 8 * 8;
    const __m256i tail = tailMask(n - full);
    for (int64_t r = 0; r < rows; ++r) {
        const float* px = x + r * n;
        float* py = y + r * n;
        __m256 m = negInf;
        for (int64_t k = 0; k < full; k += 8) m = _mm256_max_ps(m, _mm256_loadu_ps(px + k));
        if (full < n) m = _mm256_max_ps(m, _mm256_blendv_ps(negInf, _mm256_maskload_ps(px + full, tail), _mm256_castsi256_ps(tail)));
        m = _mm256_max_ps(m, _mm256_permute2f128_ps(m, m, 1));
        m = _mm256_max_ps(m, _mm256_shuffle_ps(m, m, _MM_SHUFFLE(1, 0, 3, 2)));
        m = _mm256_max_ps(m, _mm256_shuffle_ps(m, m, _MM_SHUFFLE(2, 3, 0, 1)));
        __m256 sum = _mm256_setzero_ps();
        for (int64_t k = 0; k < full; k += 8) {
            const __m256 v = softmaxExp8(_mm256_sub_ps(_mm256_loadu_ps(px + k), m));
            _mm256_storeu_ps(py + k, v);
            sum = _mm256_add_ps(sum, v);
        }
        if (full < n) {
            const __m256 v = _mm256_and_ps(softmaxExp8(_mm256_sub_ps(_mm256_maskload_ps(px + full, tail), m)), _mm256_castsi256_ps(tail));
            _mm256_maskstore_ps(py + full, tail, v);
            sum = _mm256_add_ps(sum, v);
        }
        sum = _mm256_add_ps(sum, _mm256_permute2f128_ps(sum, sum, 1));
        sum = _mm256_add_ps(sum, _mm256_shuffle_ps(sum, sum, _MM_SHUFFLE(1, 0, 3, 2)));
        sum = _mm256_add_ps(sum, _mm256_shuffle_ps(sum, sum, _MM_SHUFFLE(2, 3, 0, 1)));
        const __m256 inv = _mm256_div_ps(_mm256_set1_ps(1.0f), sum);
        for (int64_t k = 0; k < full; k += 8) _mm256_storeu_ps(py + k, _mm256_mul_ps(_mm256_loadu_ps(py + k), inv));
        if (full < n) _mm256_maskstore_ps(py + full, tail, _mm256_mul_ps(_mm256_maskload_ps(py + full, tail), inv));
    }
}

void softmax(Exec& e) {
    const Tensor& x = e.in("x");
    if (x.storage() != Storage::real) e.fail("expects a floating-point input");
    const int64_t axis = normAxis(e, e.integer("axis", -1), x.rank());
    Tensor& y = e.out(0);
    y.reset(DType::fp32, x.shape);
    int64_t outer, n, inner;
    splitAround(x.shape, axis, outer, n, inner);
    if (inner == 1 && n > 0 && haveAvx2Fma()) {
        parallelRows(outer, n, kCostlyGrain, [&](int64_t b, int64_t end) { softmaxRowsAvx2(x.f.data() + b * n, y.f.data() + b * n, end - b, n); });
        return;
    }
    for (int64_t o = 0; o < outer; ++o)
        for (int64_t in = 0; in < inner; ++in) {
            const float* px = x.f.data() + o * n * inner + in;
            float* py = y.f.data() + o * n * inner + in;
            float m = -std::numeric_limits<float>::infinity();
            for (int64_t k = 0; k < n; ++k) m = std::max(m, px[k * inner]);
            float sum = 0;
            for (int64_t k = 0; k < n; ++k) sum += (py[k * inner] = std::exp(px[k * inner] - m));
            const float inv = 1.0f / sum;
            for (int64_t k = 0; k < n; ++k) py[k * inner] *= inv;
        }
}


// Sum of eight doubles held in two vectors.
__attribute__((target("avx2,fma"))) inline double hsum(__m256d a, __m256d b) {
    const __m256d s = _mm256_add_pd(a, b);
    const __m128d h = _mm_add_pd(_mm256_castpd256_pd128(s), _mm256_extractf128_pd(s, 1));
    return _mm_cvtsd_f64(_mm_add_sd(h, _mm_unpackhi_pd(h, h)));
}

// Layer norm of contiguous rows of n. The sum and the sum of squares are
// taken in one pass in double: a float's square is exact there, so
// E[x^2] - mean^2 keeps about 16 - log10(mean^2 / var) digits, far more than
// the float result needs. Then (x - mean) / sqrt(var + eps) * gamma + beta in
// float as the plain loop computes it. gamma and beta may be null.
__attribute__((target("avx2,fma"))) void layerNormRowsAvx2(const float* x, float* y, int64_t rows, int64_t n, float eps, const float* gamma,
                                                           const float* beta) {
    for (int64_t r = 0; r < rows; ++r) {
        const float* px = x + r * n;
        float* py = y + r * n;
        // Four independent chains each for the sum and the squares hide the adds' latency.
        __m256d s0 = _mm256_setzero_pd(), s1 = s0, s2 = s0, s3 = s0, q0 = s0, q1 = s0, q2 = s0, q3 = s0;
        int64_t k = 0;
        for (; k + 16 <= n; k += 16) {
            const __m256 a = _mm256_loadu_ps(px + k), b = _mm256_loadu_ps(px + k + 8);
            const __m256d a0 = _mm256_cvtps_pd(_mm256_castps256_ps128(a)), a1 = _mm256_cvtps_pd(_mm256_extractf128_ps(a, 1));
            const __m256d b0 = _mm256_cvtps_pd(_mm256_castps256_ps128(b)), b1 = _mm256_cvtps_pd(_mm256_extractf128_ps(b, 1));
            s0 = _mm256_add_pd(s0, a0);
            s1 = _mm256_add_pd(s1, a1);
            s2 = _mm256_add_pd(s2, b0);
            s3 = _mm256_add_pd(s3, b1);
            q0 = _mm256_fmadd_pd(a0, a0, q0);
            q1 = _mm256_fmadd_pd(a1, a1, q1);
            q2 = _mm256_fmadd_pd(b0, b0, q2);
            q3 = _mm256_fmadd_pd(b1, b1, q3);
        }
        double sum = hsum(_mm256_add_pd(s0, s2), _mm256_add_pd(s1, s3));
        double squares = hsum(_mm256_add_pd(q0, q2), _mm256_add_pd(q1, q3));
        for (; k < n; ++k) {
            const double v = px[k];
            sum += v;
            squares += v * v;
        }
        const double mean = sum / static_cast<double>(n);
        const double var = std::max(0.0, squares / static_cast<double>(n) - mean * mean);
        const auto inv = static_cast<float>(1.0 / std::sqrt(var + eps));
        const auto m = static_cast<float>(mean);
        const __m256 iv = _mm256_set1_ps(inv), fm = _mm256_set1_ps(m);
        k = 0;
        for (; k + 8 <= n; k += 8) {
            __m256 v = _mm256_mul_ps(_mm256_sub_ps(_mm256_loadu_ps(px + k), fm), iv);
            if (gamma) v = _mm256_mul_ps(v, _mm256_loadu_ps(gamma + k));
            if (beta) v = _mm256_add_ps(v, _mm256_loadu_ps(beta + k));
            _mm256_storeu_ps(py + k, v);
        }
        for (; k < n; ++k) {
            float v = (px[k] - m) * inv;
            if (gamma) v *= gamma[k];
            if (beta) v += beta[k];
            py[k] = v;
        }
    }
}

void layerNorm(Exec& e) {
    const Tensor& x = e.realIn("x");
    if (x.storage() != Storage::real) e.fail("expects a floating-point input");
    const auto axes = sortedAxes(e, x.rank(), "axes");
    const auto eps = static_cast<float>(e.real("epsilon", 1e-5));
    const Tensor* gamma = e.realOpt("gamma");
    const Tensor* beta = e.realOpt("beta");
    Tensor& y = e.out(0);
    y.reset(DType::fp32, x.shape);
    // Fast path: normalising the trailing axes.
    bool trailing = true;
    for (std::size_t k = 0; k < axes.size(); ++k) trailing = trailing && axes[k] == x.rank() - static_cast<int64_t>(axes.size()) + static_cast<int64_t>(k);
    if (!trailing) e.unsupported("layer_norm over non-trailing axes");
    int64_t n = 1;
    for (int64_t a : axes) n *= x.shape[static_cast<std::size_t>(a)];
    if (gamma && gamma->count() != n) e.fail("gamma has " + std::to_string(gamma->count()) + " elements, expected " + std::to_string(n));
    if (beta && beta->count() != n) e.fail("beta has " + std::to_string(beta->count()) + " elements, expected " + std::to_string(n));
    const int64_t rows = n == 0 ? 0 : x.count() / n;
    if (haveAvx2Fma()) {
        const float* g = gamma ? gamma->f.data() : nullptr;
        const float* b = beta ? beta->f.data() : nullptr;
        parallelRows(rows, n, kCostlyGrain, [&](int64_t begin, int64_t end) { layerNormRowsAvx2(x.f.data() + begin * n, y.f.data() + begin * n, end - begin, n, eps, g, b); });
        return;
    }
    for (int64_t r = 0; r < rows; ++r) {
        const float* px = x.f.data() + r * n;
        float* py = y.f.data() + r * n;
        double mean = 0;
        for (int64_t k = 0; k < n; ++k) mean += px[k];
        mean /= static_cast<double>(n);
        double var = 0;
        for (int64_t k = 0; k < n; ++k) var += (px[k] - mean) * (px[k] - mean);
        var /= static_cast<double>(n);
        const auto inv = static_cast<float>(1.0 / std::sqrt(var + eps));
        const auto m = static_cast<float>(mean);
        for (int64_t k = 0; k < n; ++k) {
            float v = (px[k] - m) * inv;
            if (gamma) v *= gamma->f[static_cast<std::size_t>(k)];
            if (beta) v += beta->f[static_cast<std::size_t>(k)];
            py[k] = v;
        }
    }
}

void channelNorm(Exec& e, bool instance) {
    const Tensor& x = e.realIn("x");
    if (x.storage() != Storage::real || x.rank() < 2) e.fail("expects a floating-point input [N, C, ...]");
    const int64_t N = x.shape[0], C = x.shape[1];
    const int64_t S = C == 0 || N == 0 ? 0 : x.count() / (N * C);
    const auto eps = static_cast<float>(e.real("epsilon", 1e-5));
    const Tensor* gamma = e.realOpt("gamma");
    const Tensor* beta = e.realOpt("beta");
    const Tensor* mean = instance ? nullptr : &e.realIn("mean");
    const Tensor* variance = instance ? nullptr : &e.realIn("variance");
    for (const Tensor* p : {gamma, beta, mean, variance})
        if (p && p->count() != C) e.fail("per-channel parameter has " + std::to_string(p->count()) + " elements, expected " + std::to_string(C));
    Tensor& y = e.out(0);
    y.reset(DType::fp32, x.shape);
    for (int64_t b = 0; b < N; ++b)
        for (int64_t c = 0; c < C; ++c) {
            const float* px = x.f.data() + (b * C + c) * S;
            float* py = y.f.data() + (b * C + c) * S;
            double m, v;
            if (instance) {
                m = 0;
                for (int64_t k = 0; k < S; ++k) m += px[k];
                m /= static_cast<double>(std::max<int64_t>(S, 1));
                v = 0;
                for (int64_t k = 0; k < S; ++k) v += (px[k] - m) * (px[k] - m);
                v /= static_cast<double>(std::max<int64_t>(S, 1));
            } else {
                m = mean->f[static_cast<std::size_t>(c)];
                v = variance->f[static_cast<std::size_t>(c)];
            }
            const auto scale = static_cast<float>((gamma ? gamma->f[static_cast<std::size_t>(c)] : 1.0f) / std::sqrt(v + eps));
            const float shift = (beta ? beta->f[static_cast<std::size_t>(c)] : 0.0f) - static_cast<float>(m) * scale;
            for (int64_t k = 0; k < S; ++k) py[k] = px[k] * scale + shift;
        }
}

enum class Reduce { sum, mean, prod, max, min, sumSquare, l1, l2, logSum, logSumExp };

void reduce(Exec& e, Reduce kind) {
    const Tensor& x = e.in("x");
    const auto axes = sortedAxes(e, x.rank(), "axes");
    const bool keep = e.flag("keep_dims", false);
    Dims reduced(static_cast<std::size_t>(x.rank()), 0);
    for (int64_t a : axes) reduced[static_cast<std::size_t>(a)] = 1;
    Dims outShape;
    for (std::size_t k = 0; k < x.shape.size(); ++k) {
        if (!reduced[k]) outShape.push_back(x.shape[k]);
        else if (keep) outShape.push_back(1);
    }
    const bool real = x.storage() == Storage::real;
    Tensor& y = e.out(0);
    y.reset(real ? DType::fp32 : DType::int32, outShape);
    const int64_t outCount = y.count();
    // Per-output sums, peaks and counts, in buffers this thread keeps.
    thread_local std::vector<double> tlsAcc, tlsPeak;
    thread_local std::vector<int64_t> tlsCount;
    auto& acc = tlsAcc;
    auto& peak = tlsPeak;
    auto& count = tlsCount;
    acc.assign(static_cast<std::size_t>(outCount), 0.0);
    peak.assign(static_cast<std::size_t>(outCount), -std::numeric_limits<double>::infinity());
    count.assign(static_cast<std::size_t>(outCount), 0);
    const double init = kind == Reduce::prod ? 1.0 : kind == Reduce::max ? -std::numeric_limits<double>::infinity()
                                                  : kind == Reduce::min ? std::numeric_limits<double>::infinity() : 0.0;
    std::fill(acc.begin(), acc.end(), init);
    // Output strides over the kept axes.
    const std::size_t r = x.shape.size();
    Dims ostride(r, 0);
    int64_t s = 1;
    for (std::size_t k = r; k-- > 0;) {
        if (reduced[k]) continue;
        ostride[k] = s;
        s *= x.shape[k];
    }
    if (kind == Reduce::logSumExp) {
        Dims idx(r, 0);
        for (int64_t k = 0; k < x.count(); ++k) {
            int64_t o = 0;
            for (std::size_t d = 0; d < r; ++d) o += idx[d] * ostride[d];
            peak[static_cast<std::size_t>(o)] = std::max(peak[static_cast<std::size_t>(o)], x.at(k));
            for (std::size_t d = r; d-- > 0;) {
                if (++idx[d] < x.shape[d]) break;
                idx[d] = 0;
            }
        }
    }
    Dims idx(r, 0);
    bool sawNaN = false;
    for (int64_t k = 0; k < x.count(); ++k) {
        int64_t o = 0;
        for (std::size_t d = 0; d < r; ++d) o += idx[d] * ostride[d];
        const double v = x.at(k);
        double& a = acc[static_cast<std::size_t>(o)];
        switch (kind) {
        case Reduce::sum: case Reduce::mean: case Reduce::logSum: a += v; break;
        case Reduce::prod: a *= v; break;
        case Reduce::max: a = (v > a || v != v) ? v : a; break;
        case Reduce::min: a = (v < a || v != v) ? v : a; break;
        case Reduce::sumSquare: case Reduce::l2: a += v * v; break;
        case Reduce::l1: a += std::fabs(v); break;
        case Reduce::logSumExp: a += std::exp(v - peak[static_cast<std::size_t>(o)]); break;
        }
        sawNaN = sawNaN || v != v;
        ++count[static_cast<std::size_t>(o)];
        for (std::size_t d = r; d-- > 0;) {
            if (++idx[d] < x.shape[d]) break;
            idx[d] = 0;
        }
    }
    (void)sawNaN;
    for (int64_t o = 0; o < outCount; ++o) {
        double v = acc[static_cast<std::size_t>(o)];
        switch (kind) {
        case Reduce::mean: v /= static_cast<double>(std::max<int64_t>(count[static_cast<std::size_t>(o)], 1)); break;
        case Reduce::l2: v = std::sqrt(v); break;
        case Reduce::logSum: v = std::log(v); break;
        case Reduce::logSumExp: v = std::log(v) + peak[static_cast<std::size_t>(o)]; break;
        case Reduce::sum: case Reduce::prod: case Reduce::max: case Reduce::min: case Reduce::sumSquare: case Reduce::l1: break;
        }
        if (real) y.f[static_cast<std::size_t>(o)] = static_cast<float>(v);
        else y.i[static_cast<std::size_t>(o)] = static_cast<int32_t>(v);
    }
}

void argReduce(Exec& e, bool isMax) {
    const Tensor& x = e.in("x");
    const int64_t axis = normAxis(e, e.integer("axis", -1), x.rank());
    const bool keep = e.flag("keep_dims", false);
    Dims shape;
    for (int64_t k = 0; k < x.rank(); ++k) {
        if (k != axis) shape.push_back(x.shape[static_cast<std::size_t>(k)]);
        else if (keep) shape.push_back(1);
    }
    int64_t outer, n, inner;
    splitAround(x.shape, axis, outer, n, inner);
    Tensor& y = e.out(0);
    y.reset(DType::int32, shape);
    for (int64_t o = 0; o < outer; ++o)
        for (int64_t in = 0; in < inner; ++in) {
            int64_t best = 0;
            double bv = x.at(o * n * inner + in);
            for (int64_t k = 1; k < n; ++k) {
                const double v = x.at((o * n + k) * inner + in);
                if (bv != bv) break; // NaN wins
                if (v != v || (isMax ? v > bv : v < bv)) {
                    bv = v;
                    best = k;
                }
            }
            y.i[static_cast<std::size_t>(o * inner + in)] = static_cast<int32_t>(best);
        }
}

} // namespace

void registerElementwiseKernels(KernelTable& t) {
    registerUnary(t);
    registerBinary(t);
    t["softmax"] = softmax;
    t["layer_norm"] = layerNorm;
    t["batch_norm"] = [](Exec& e) { channelNorm(e, false); };
    t["instance_norm"] = [](Exec& e) { channelNorm(e, true); };
    t["reduce_sum"] = [](Exec& e) { reduce(e, Reduce::sum); };
    t["reduce_mean"] = [](Exec& e) { reduce(e, Reduce::mean); };
    t["reduce_prod"] = [](Exec& e) { reduce(e, Reduce::prod); };
    t["reduce_max"] = [](Exec& e) { reduce(e, Reduce::max); };
    t["reduce_min"] = [](Exec& e) { reduce(e, Reduce::min); };
    t["reduce_sum_square"] = [](Exec& e) { reduce(e, Reduce::sumSquare); };
    t["reduce_l1_norm"] = [](Exec& e) { reduce(e, Reduce::l1); };
    t["reduce_l2_norm"] = [](Exec& e) { reduce(e, Reduce::l2); };
    t["reduce_log_sum"] = [](Exec& e) { reduce(e, Reduce::logSum); };
    t["reduce_log_sum_exp"] = [](Exec& e) { reduce(e, Reduce::logSumExp); };
    t["reduce_argmax"] = [](Exec& e) { argReduce(e, true); };
    t["reduce_argmin"] = [](Exec& e) { argReduce(e, false); };
}

} // namespace brannowick::ml::runtime

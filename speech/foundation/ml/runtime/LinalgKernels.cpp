// Matrix products, linear layers, convolutions, recurrent layers and
// attention. The heavy products go through OpenBLAS, which spreads them over
// the cores; scratch buffers are per thread and keep their capacity between
// predictions.
#include "speech/foundation/ml/runtime/internal/Kernel.h"

#include "speech/foundation/ml/Float16.h"
#include "speech/foundation/ml/runtime/internal/PackedGemm.h"
#include "speech/foundation/ml/runtime/internal/WorkerPool.h"

#include <cblas.h>
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace brannowick::ml::runtime {

namespace {

thread_local std::vector<float> tlsScratch;
thread_local std::vector<float> tlsScratch2;
thread_local std::vector<float> tlsScratch3;

float* scratch(std::vector<float>& v, std::size_t n) {
    if (v.size() < n) v.resize(n);
    return v.data();
}

void needReal(Exec& e, const Tensor& t, const char* name) {
    if (t.storage() != Storage::real) e.fail(std::string(name) + " must be floating point");
}

constexpr int64_t kGemmRows = 16;
constexpr int64_t kGemmParallelWork = int64_t{1} << 21; // multiply-adds

bool blasSingleThreaded() { return openblas_get_num_threads() == 1; }

// y[M, N] = a[M, K] * op(b) + (bias per column, when given). `bTransposed`: b is [N, K].
void gemm(bool aTransposed, bool bTransposed, int64_t M, int64_t N, int64_t K, const float* a, const float* b, float* y,
          const float* bias) {
    if (M == 0 || N == 0) return;
    float beta = 0.0f;
    if (bias) {
        for (int64_t m = 0; m < M; ++m) std::memcpy(y + m * N, bias, static_cast<std::size_t>(N) * 4);
        beta = 1.0f;
    }
    if (K == 0) {
        if (!bias) std::fill(y, y + M * N, 0.0f);
        return;
    }
    if (M == 1) {
        // A single row is a matrix-vector product; the GEMM path would pack all of b first.
        if (bTransposed)
            cblas_sgemv(CblasRowMajor, CblasNoTrans, static_cast<int>(N), static_cast<int>(K), 1.0f, b, static_cast<int>(K), a, 1, beta, y, 1);
        else
            cblas_sgemv(CblasRowMajor, CblasTrans, static_cast<int>(K), static_cast<int>(N), 1.0f, b, static_cast<int>(N), a, 1, beta, y, 1);
        return;
    }
    const auto rowsProduct = [&](int64_t m0, int64_t m1) {
        cblas_sgemm(CblasRowMajor, aTransposed ? CblasTrans : CblasNoTrans, bTransposed ? CblasTrans : CblasNoTrans, static_cast<int>(m1 - m0),
                    static_cast<int>(N), static_cast<int>(K), 1.0f, aTransposed ? a + m0 : a + m0 * K, static_cast<int>(aTransposed ? M : K), b,
                    static_cast<int>(bTransposed ? K : N), beta, y + m0 * N, static_cast<int>(N));
    };
    // Where BLAS keeps to the calling thread (see capBlasThreads), a large
    // product splits its rows over the worker pool in pieces of at least
    // kGemmRows; inside another job of the pool it runs whole.
    if (blasSingleThreaded() && M >= 2 * kGemmRows && M * N * K >= kGemmParallelWork) {
        WorkerPool::shared().parallelFor(M, kGemmRows, rowsProduct);
        return;
    }
    rowsProduct(0, M);
}

// y[n] = beta * y[n] + sum_k w[n, k] x[k] over half-precision weights [N, K].
__attribute__((target("avx2,fma,f16c"))) void halfMatVecAvx2(const uint16_t* w, const float* x, float* y, int64_t N, int64_t K, float beta) {
    for (int64_t n = 0; n < N; ++n) {
        const uint16_t* row = w + n * K;
        __m256 acc0 = _mm256_setzero_ps(), acc1 = _mm256_setzero_ps();
        int64_t k = 0;
        for (; k + 16 <= K; k += 16) {
            acc0 = _mm256_fmadd_ps(_mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + k))), _mm256_loadu_ps(x + k), acc0);
            acc1 = _mm256_fmadd_ps(_mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + k + 8))), _mm256_loadu_ps(x + k + 8), acc1);
        }
        acc0 = _mm256_add_ps(acc0, acc1);
        __m128 s4 = _mm_add_ps(_mm256_castps256_ps128(acc0), _mm256_extractf128_ps(acc0, 1));
        s4 = _mm_hadd_ps(s4, s4);
        s4 = _mm_hadd_ps(s4, s4);
        float sum = _mm_cvtss_f32(s4);
        for (; k < K; ++k) sum += halfToFloat(row[k]) * x[k];
        // With beta 0, y is not read: it may hold anything, NaN included.
        y[n] = beta == 0.0f ? sum : beta * y[n] + sum;
    }
}

bool haveF16c() {
    static const bool ok = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("f16c");
    return ok;
}

// A single row times the transposed weight [N, K]: through the half-precision
// copy when the weight came as fp16 and the CPU converts in hardware.
void rowTimesWeight(const Tensor& w, const float* x, float* y, int64_t N, int64_t K, float beta) {
    if (w.half && haveF16c()) {
        HalfCopy& h = *w.half;
        std::call_once(h.once, [&] {
            h.bits.resize(w.f.size());
            for (std::size_t k = 0; k < w.f.size(); ++k) h.bits[k] = floatToHalf(w.f[k]);
        });
        // Rows split over the cores: one decoder step is bound by how fast the weights stream in.
        const uint16_t* bits = h.bits.data();
        if (N * K >= (int64_t{1} << 18)) {
            WorkerPool::shared().parallelFor(N, 64, [&](int64_t begin, int64_t end) { halfMatVecAvx2(bits + begin * K, x, y + begin, end - begin, K, beta); });
        } else {
            halfMatVecAvx2(bits, x, y, N, K, beta);
        }
        return;
    }
    cblas_sgemv(CblasRowMajor, CblasNoTrans, static_cast<int>(N), static_cast<int>(K), 1.0f, w.f.data(), static_cast<int>(K), x, 1, beta, y, 1);
}

void linear(Exec& e) {
    const Tensor& x = e.realIn("x");
    const Tensor& w = e.realIn("weight");
    const Tensor* b = e.realOpt("bias");
    needReal(e, x, "x");
    needReal(e, w, "weight");
    if (w.rank() != 2 || x.rank() < 1 || x.shape.back() != w.shape[1])
        e.fail("x " + shapeText(x.shape) + " does not fit weight " + shapeText(w.shape));
    const int64_t dout = w.shape[0], din = w.shape[1];
    if (b && b->count() != dout) e.fail("bias has " + std::to_string(b->count()) + " elements, expected " + std::to_string(dout));
    Dims shape = x.shape;
    shape.back() = dout;
    Tensor& y = e.out(0);
    y.reset(DType::fp32, shape);
    const int64_t rows = din == 0 ? 0 : x.count() / din;
    if (w.packed) {
        packedProduct(x.f.data(), rows, *w.packed, b ? b->f.data() : nullptr, y.f.data());
        return;
    }
    if (rows <= 2 && din > 0) {
        for (int64_t r = 0; r < rows; ++r) {
            float* out = y.f.data() + r * dout;
            if (b) std::memcpy(out, b->f.data(), static_cast<std::size_t>(dout) * 4);
            rowTimesWeight(w, x.f.data() + r * din, out, dout, din, b ? 1.0f : 0.0f);
        }
        return;
    }
    gemm(false, true, rows, dout, din, x.f.data(), w.f.data(), y.f.data(), b ? b->f.data() : nullptr);
}

void matmul(Exec& e) {
    const Tensor& x = e.realIn("x");
    const Tensor& yv = e.realIn("y");
    needReal(e, x, "x");
    needReal(e, yv, "y");
    const bool tx = e.flag("transpose_x", false), ty = e.flag("transpose_y", false);
    if ((tx && x.rank() < 2) || (ty && yv.rank() < 2)) e.fail("transpose flag on a rank-1 operand");
    if (x.rank() == 0 || yv.rank() == 0) e.fail("matmul needs operands of rank 1 or more");
    Dims xs = x.shape, ys = yv.shape;
    const bool xVec = xs.size() == 1, yVec = ys.size() == 1;
    if (xVec) xs.insert(xs.begin(), 1);
    if (yVec) ys.push_back(1);
    const int64_t M = tx ? xs[xs.size() - 1] : xs[xs.size() - 2];
    const int64_t Kx = tx ? xs[xs.size() - 2] : xs[xs.size() - 1];
    const int64_t Ky = ty ? ys[ys.size() - 1] : ys[ys.size() - 2];
    const int64_t N = ty ? ys[ys.size() - 2] : ys[ys.size() - 1];
    if (Kx != Ky) e.fail("inner dimensions differ: " + shapeText(x.shape) + " and " + shapeText(yv.shape));
    const std::span<const int64_t> xb(xs.data(), xs.size() - 2), yb(ys.data(), ys.size() - 2);
    const auto batch = broadcastShapes(e, xb, yb);
    Dims shape = batch;
    if (!xVec) shape.push_back(M);
    if (!yVec) shape.push_back(N);
    Tensor& out = e.out(0);
    out.reset(DType::fp32, shape);
    int64_t nb = 1;
    for (int64_t d : batch) nb *= d;
    const std::size_t r = batch.size();
    // Broadcast batch strides (in matrices) of each operand.
    const Dims sx = broadcastStrides(xb, r), sy = broadcastStrides(yb, r);
    int64_t ax = 1;
    for (int64_t d : xb) ax *= d;
    // A batch whose y does not vary folds into one tall product.
    bool yShared = true;
    for (int64_t s : sy) yShared = yShared && s == 0;
    bool xContig = ax == nb;
    if (yShared && !tx && xContig) {
        gemm(false, ty, nb * M, N, Kx, x.f.data(), yv.f.data(), out.f.data(), nullptr);
        return;
    }
    // The matrices of the batch are independent: they go over the worker pool.
    WorkerPool::shared().parallelFor(nb, 1, [&](int64_t begin, int64_t end) {
        for (int64_t bi = begin; bi < end; ++bi) {
            int64_t ox = 0, oy = 0, rem = bi;
            for (std::size_t k = r; k-- > 0;) {
                const int64_t at = rem % batch[k];
                rem /= batch[k];
                ox += at * sx[k];
                oy += at * sy[k];
            }
            gemm(tx, ty, M, N, Kx, x.f.data() + ox * M * Kx, yv.f.data() + oy * Kx * N, out.f.data() + bi * M * N, nullptr);
        }
    });
}

// ---------------------------------------------------------------- conv

struct ConvGeometry {
    int64_t N = 0, Cin = 0, Cout = 0, groups = 1;
    int64_t D[3] = {1, 1, 1}, K[3] = {1, 1, 1}, S[3] = {1, 1, 1}, Dil[3] = {1, 1, 1}, P[3] = {0, 0, 0}, O[3] = {1, 1, 1};
    int spatial = 0;
};

ConvGeometry convGeometry(Exec& e, const Tensor& x, const Tensor& w) {
    ConvGeometry g;
    if (x.rank() < 3 || x.rank() > 5) e.fail("conv input must be [N, C, spatial...] with 1 to 3 spatial dimensions");
    if (w.rank() != x.rank()) e.fail("weight rank differs from input rank");
    g.spatial = static_cast<int>(x.rank() - 2);
    g.N = x.shape[0];
    g.Cin = x.shape[1];
    g.Cout = w.shape[0];
    g.groups = e.integer("groups", 1);
    if (g.groups <= 0 || g.Cin % g.groups || g.Cout % g.groups || w.shape[1] * g.groups != g.Cin)
        e.fail("weight " + shapeText(w.shape) + " does not fit input " + shapeText(x.shape) + " with " + std::to_string(g.groups) + " groups");
    const int s = g.spatial;
    Dims strides(static_cast<std::size_t>(s), 1), dil(static_cast<std::size_t>(s), 1), padv(static_cast<std::size_t>(2 * s), 0);
    if (e.has("strides")) strides = e.ints("strides");
    if (e.has("dilations")) dil = e.ints("dilations");
    const std::string padType = e.text("pad_type", "valid");
    if (padType == "custom" && e.has("pad")) padv = e.ints("pad");
    if (static_cast<int>(strides.size()) != s || static_cast<int>(dil.size()) != s || static_cast<int>(padv.size()) != 2 * s)
        e.fail("strides, dilations and pad must match the spatial rank");
    const int off = 3 - s;
    for (int k = 0; k < s; ++k) {
        const auto u = static_cast<std::size_t>(k);
        const int64_t D = x.shape[u + 2], K = w.shape[u + 2], st = strides[u], dl = dil[u];
        if (st <= 0 || dl <= 0) e.fail("strides and dilations must be positive");
        const int64_t E = (K - 1) * dl + 1;
        int64_t before = 0, after = 0, out = 0;
        if (padType == "valid") {
            out = D >= E ? (D - E) / st + 1 : 0;
        } else if (padType == "custom") {
            before = padv[2 * u];
            after = padv[2 * u + 1];
            if (before < 0 || after < 0) e.fail("negative padding");
            out = D + before + after >= E ? (D + before + after - E) / st + 1 : 0;
        } else if (padType == "same" || padType == "same_lower") {
            out = (D + st - 1) / st;
            const int64_t P = std::max<int64_t>(0, (out - 1) * st + E - D);
            before = padType == "same" ? P / 2 : P - P / 2;
        } else {
            e.fail("unknown pad_type \"" + padType + "\"");
        }
        g.D[off + k] = D;
        g.K[off + k] = K;
        g.S[off + k] = st;
        g.Dil[off + k] = dl;
        g.P[off + k] = before;
        g.O[off + k] = out;
    }
    return g;
}

void conv(Exec& e) {
    const Tensor& x = e.realIn("x");
    const Tensor& w = e.realIn("weight");
    const Tensor* b = e.realOpt("bias");
    needReal(e, x, "x");
    needReal(e, w, "weight");
    const ConvGeometry g = convGeometry(e, x, w);
    if (b && b->count() != g.Cout) e.fail("bias has the wrong length");
    Dims shape = {g.N, g.Cout};
    for (int k = 3 - g.spatial; k < 3; ++k) shape.push_back(g.O[k]);
    Tensor& y = e.out(0);
    y.reset(DType::fp32, shape);
    const int64_t inSp = g.D[0] * g.D[1] * g.D[2], outSp = g.O[0] * g.O[1] * g.O[2], kVol = g.K[0] * g.K[1] * g.K[2];
    const int64_t cinG = g.Cin / g.groups, coutG = g.Cout / g.groups;
    const bool pointwise = kVol == 1 && g.S[0] == 1 && g.S[1] == 1 && g.S[2] == 1 && g.P[0] == 0 && g.P[1] == 0 && g.P[2] == 0 && inSp == outSp;
    const bool depthwise = g.groups == g.Cin && coutG == 1 && !w.packed;
    for (int64_t n = 0; n < g.N; ++n) {
        const float* xn = x.f.data() + n * g.Cin * inSp;
        float* yn = y.f.data() + n * g.Cout * outSp;
        if (depthwise) {
            // Channels are independent; split over the worker pool (the
            // subsampling front end's stride-2 depthwise layers are the bulk).
            const auto channels = [&](int64_t cBegin, int64_t cEnd) {
            for (int64_t c = cBegin; c < cEnd; ++c) {
                const float* xc = xn + c * inSp;
                const float* wc = w.f.data() + c * kVol;
                float* yc = yn + c * outSp;
                const float bias = b ? b->f[static_cast<std::size_t>(c)] : 0.0f;
                for (int64_t o0 = 0; o0 < g.O[0]; ++o0)
                    for (int64_t o1 = 0; o1 < g.O[1]; ++o1)
                        for (int64_t o2 = 0; o2 < g.O[2]; ++o2) {
                            float acc = bias;
                            for (int64_t k0 = 0; k0 < g.K[0]; ++k0) {
                                const int64_t i0 = o0 * g.S[0] - g.P[0] + k0 * g.Dil[0];
                                if (i0 < 0 || i0 >= g.D[0]) continue;
                                for (int64_t k1 = 0; k1 < g.K[1]; ++k1) {
                                    const int64_t i1 = o1 * g.S[1] - g.P[1] + k1 * g.Dil[1];
                                    if (i1 < 0 || i1 >= g.D[1]) continue;
                                    const float* row = xc + (i0 * g.D[1] + i1) * g.D[2];
                                    const float* wr = wc + (k0 * g.K[1] + k1) * g.K[2];
                                    for (int64_t k2 = 0; k2 < g.K[2]; ++k2) {
                                        const int64_t i2 = o2 * g.S[2] - g.P[2] + k2 * g.Dil[2];
                                        if (i2 >= 0 && i2 < g.D[2]) acc += row[i2] * wr[k2];
                                    }
                                }
                            }
                            yc[(o0 * g.O[1] + o1) * g.O[2] + o2] = acc;
                        }
            }
            };
            // Small layers (a conformer's 1-D depthwise convolution over a few frames) stay on this thread.
            if (outSp * kVol * g.Cin >= (int64_t{1} << 20)) WorkerPool::shared().parallelFor(g.Cin, 8, channels);
            else channels(0, g.Cin);
            continue;
        }
        for (int64_t gi = 0; gi < g.groups; ++gi) {
            const float* xg = xn + gi * cinG * inSp;
            // A packed weight (ungrouped layers only) has no plain copy.
            const float* wg = w.packed ? nullptr : w.f.data() + gi * coutG * cinG * kVol;
            float* yg = yn + gi * coutG * outSp;
            const float* cols = xg;
            if (!pointwise) {
                // im2col: rows (channel, kernel offset), columns output positions.
                float* c = scratch(tlsScratch, static_cast<std::size_t>(cinG * kVol * outSp));
                for (int64_t ci = 0; ci < cinG; ++ci)
                    for (int64_t k0 = 0; k0 < g.K[0]; ++k0)
                        for (int64_t k1 = 0; k1 < g.K[1]; ++k1)
                            for (int64_t k2 = 0; k2 < g.K[2]; ++k2) {
                                float* row = c + (((ci * g.K[0] + k0) * g.K[1] + k1) * g.K[2] + k2) * outSp;
                                const float* xc = xg + ci * inSp;
                                for (int64_t o0 = 0; o0 < g.O[0]; ++o0) {
                                    const int64_t i0 = o0 * g.S[0] - g.P[0] + k0 * g.Dil[0];
                                    for (int64_t o1 = 0; o1 < g.O[1]; ++o1) {
                                        const int64_t i1 = o1 * g.S[1] - g.P[1] + k1 * g.Dil[1];
                                        float* dst = row + (o0 * g.O[1] + o1) * g.O[2];
                                        if (i0 < 0 || i0 >= g.D[0] || i1 < 0 || i1 >= g.D[1]) {
                                            std::fill(dst, dst + g.O[2], 0.0f);
                                            continue;
                                        }
                                        const float* src = xc + (i0 * g.D[1] + i1) * g.D[2];
                                        for (int64_t o2 = 0; o2 < g.O[2]; ++o2) {
                                            const int64_t i2 = o2 * g.S[2] - g.P[2] + k2 * g.Dil[2];
                                            dst[o2] = i2 >= 0 && i2 < g.D[2] ? src[i2] : 0.0f;
                                        }
                                    }
                                }
                            }
                cols = c;
            }
            if (w.packed) {
                if (g.groups != 1) e.fail("a packed weight in a grouped convolution");
                // y[Cout, outSp] = W · cols, computed as colsᵀ · Wᵀ and turned back.
                float* t = scratch(tlsScratch2, static_cast<std::size_t>(outSp * g.Cout));
                packedProduct(cols, outSp, *w.packed, b ? b->f.data() : nullptr, t, true);
                for (int64_t p0 = 0; p0 < outSp; p0 += 64)
                    for (int64_t co = 0; co < g.Cout; ++co)
                        for (int64_t p = p0; p < std::min(outSp, p0 + 64); ++p) yg[co * outSp + p] = t[p * g.Cout + co];
                continue;
            }
            gemm(false, false, coutG, outSp, cinG * kVol, wg, cols, yg, nullptr);
            if (b)
                for (int64_t co = 0; co < coutG; ++co) {
                    const float bias = b->f[static_cast<std::size_t>(gi * coutG + co)];
                    float* row = yg + co * outSp;
                    for (int64_t k = 0; k < outSp; ++k) row[k] += bias;
                }
        }
    }
}

// ---------------------------------------------------------------- recurrent

using Activation = float (*)(float);

Activation activationNamed(Exec& e, const std::string& name) {
    if (name == "sigmoid") return [](float v) { return 1.0f / (1.0f + std::exp(-v)); };
    if (name == "tanh" || name == "scaled_tanh") return [](float v) { return std::tanh(v); };
    if (name == "relu") return [](float v) { return v < 0.0f ? 0.0f : v; };
    if (name == "linear") return [](float v) { return v; };
    if (name == "hard_sigmoid" || name == "sigmoid_hard") return [](float v) { return std::min(std::max(0.2f * v + 0.5f, 0.0f), 1.0f); };
    e.unsupported("activation \"" + name + "\"");
}

struct LstmDirection {
    const Tensor* wih = nullptr;
    const Tensor* whh = nullptr;
    const Tensor* bias = nullptr;
    const Tensor* peephole = nullptr;
};

// Runs one direction over the sequence. `out` is [s, b, outWidth] written at
// column `column`; h and c are [b, H] in/out.
void lstmDirection(Exec& e, const Tensor& x, const LstmDirection& d, bool reverse, bool timeAligned, int64_t H, float* h, float* c,
                   float* out, int64_t outWidth, int64_t column, Activation rec, Activation cellAct, Activation act, const double* clip) {
    const int64_t S = x.shape[0], B = x.shape[1], I = x.shape[2];
    if (d.wih->rank() != 2 || d.wih->shape[0] != 4 * H || d.wih->shape[1] != I) e.fail("weight_ih must be [4H, I]");
    if (d.whh->rank() != 2 || d.whh->shape[0] != 4 * H || d.whh->shape[1] != H) e.fail("weight_hh must be [4H, H]");
    if (d.bias && d.bias->count() != 4 * H) e.fail("bias must have 4H elements");
    if (d.peephole && d.peephole->count() != 3 * H) e.fail("peephole must have 3H elements");
    // Input projections of every step at once.
    float* gx = scratch(tlsScratch, static_cast<std::size_t>(S * B * 4 * H));
    if (S * B == 1 && I > 0) {
        if (d.bias) std::memcpy(gx, d.bias->f.data(), static_cast<std::size_t>(4 * H) * 4);
        rowTimesWeight(*d.wih, x.f.data(), gx, 4 * H, I, d.bias ? 1.0f : 0.0f);
    } else {
        gemm(false, true, S * B, 4 * H, I, x.f.data(), d.wih->f.data(), gx, d.bias ? d.bias->f.data() : nullptr);
    }
    float* gates = scratch(tlsScratch2, static_cast<std::size_t>(B * 4 * H));
    const float* p = d.peephole ? d.peephole->f.data() : nullptr;
    for (int64_t step = 0; step < S; ++step) {
        const int64_t t = reverse ? S - 1 - step : step;
        std::memcpy(gates, gx + t * B * 4 * H, static_cast<std::size_t>(B * 4 * H) * 4);
        if (H > 0 && B == 1)
            rowTimesWeight(*d.whh, h, gates, 4 * H, H, 1.0f);
        else if (H > 0)
            cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, static_cast<int>(B), static_cast<int>(4 * H), static_cast<int>(H), 1.0f, h,
                        static_cast<int>(H), d.whh->f.data(), static_cast<int>(H), 1.0f, gates, static_cast<int>(4 * H));
        for (int64_t bi = 0; bi < B; ++bi) {
            float* gr = gates + bi * 4 * H;
            float* hb = h + bi * H;
            float* cb = c + bi * H;
            for (int64_t j = 0; j < H; ++j) {
                const float cPrev = cb[j];
                const float ig = rec(gr[j] + (p ? p[j] * cPrev : 0.0f));
                const float fg = rec(gr[H + j] + (p ? p[H + j] * cPrev : 0.0f));
                const float zg = cellAct(gr[3 * H + j]);
                float cn = fg * cPrev + ig * zg;
                if (clip) cn = std::min(std::max(cn, static_cast<float>(-*clip)), static_cast<float>(*clip));
                const float og = rec(gr[2 * H + j] + (p ? p[2 * H + j] * cn : 0.0f));
                cb[j] = cn;
                hb[j] = og * act(cn);
            }
        }
        if (out) {
            const int64_t row = timeAligned ? t : step;
            for (int64_t bi = 0; bi < B; ++bi) std::memcpy(out + (row * B + bi) * outWidth + column, h + bi * H, static_cast<std::size_t>(H) * 4);
        }
    }
}

void lstm(Exec& e) {
    const Tensor& x = e.realIn("x");
    needReal(e, x, "x");
    if (x.rank() != 3) e.fail("x must be [seq, batch, input]");
    const std::string direction = e.text("direction", "forward");
    const bool bidi = direction == "bidirectional";
    if (!bidi && direction != "forward" && direction != "reverse") e.fail("unknown direction \"" + direction + "\"");
    LstmDirection fwd{&e.realIn("weight_ih"), &e.realIn("weight_hh"), e.realOpt("bias"), e.realOpt("peephole")};
    const int64_t H = fwd.whh->rank() == 2 ? fwd.whh->shape[1] : 0;
    const int64_t S = x.shape[0], B = x.shape[1], D = bidi ? 2 : 1;
    const Tensor& h0 = e.realIn("initial_h");
    const Tensor& c0 = e.realIn("initial_c");
    if (h0.count() != B * D * H || c0.count() != B * D * H) e.fail("initial_h and initial_c must be [batch, " + std::to_string(D * H) + "]");
    const bool outputSequence = e.flag("output_sequence", false);
    Activation rec = activationNamed(e, e.text("recurrent_activation", "sigmoid"));
    Activation cellAct = activationNamed(e, e.text("cell_activation", "tanh"));
    Activation act = activationNamed(e, e.text("activation", "tanh"));
    double clipValue = 0;
    const double* clip = nullptr;
    if (e.has("clip")) {
        clipValue = e.real("clip", 0);
        clip = &clipValue;
    }
    Tensor& seq = e.out(0);
    Tensor& hOut = e.out(1);
    Tensor& cOut = e.out(2);
    seq.reset(DType::fp32, {outputSequence ? S : 1, B, D * H});
    hOut.reset(DType::fp32, {B, D * H});
    cOut.reset(DType::fp32, {B, D * H});
    // Each direction keeps its own [B, H] state, gathered into the outputs after.
    float* state = scratch(tlsScratch3, static_cast<std::size_t>(4 * B * H));
    float* hs[2] = {state, state + 2 * B * H};
    float* cs[2] = {state + B * H, state + 3 * B * H};
    for (int64_t dir = 0; dir < D; ++dir)
        for (int64_t bi = 0; bi < B; ++bi) {
            std::memcpy(hs[dir] + bi * H, h0.f.data() + bi * D * H + dir * H, static_cast<std::size_t>(H) * 4);
            std::memcpy(cs[dir] + bi * H, c0.f.data() + bi * D * H + dir * H, static_cast<std::size_t>(H) * 4);
        }
    float* seqOut = outputSequence ? seq.f.data() : nullptr;
    // A reverse-only layer lists its outputs in processing order; a bidirectional one aligns them with the input.
    lstmDirection(e, x, fwd, direction == "reverse", direction != "reverse", H, hs[0], cs[0], seqOut, D * H, 0, rec, cellAct, act, clip);
    if (bidi) {
        LstmDirection back{&e.realIn("weight_ih_back"), &e.realIn("weight_hh_back"), e.realOpt("bias_back"), e.realOpt("peephole_back")};
        lstmDirection(e, x, back, true, true, H, hs[1], cs[1], seqOut, D * H, H, rec, cellAct, act, clip);
    }
    for (int64_t dir = 0; dir < D; ++dir)
        for (int64_t bi = 0; bi < B; ++bi) {
            std::memcpy(hOut.f.data() + bi * D * H + dir * H, hs[dir] + bi * H, static_cast<std::size_t>(H) * 4);
            std::memcpy(cOut.f.data() + bi * D * H + dir * H, cs[dir] + bi * H, static_cast<std::size_t>(H) * 4);
        }
    if (!outputSequence) std::memcpy(seq.f.data(), hOut.f.data(), static_cast<std::size_t>(B * D * H) * 4);
}

// ---------------------------------------------------------------- attention

void attention(Exec& e) {
    const Tensor& q = e.realIn("query");
    const Tensor& k = e.realIn("key");
    const Tensor& v = e.realIn("value");
    const Tensor* mask = e.opt("attn_mask"); // bool or float; read through at()
    for (const Tensor* t : {&q, &k, &v}) needReal(e, *t, "query, key and value");
    if (q.rank() < 3 || k.rank() != q.rank() || v.rank() != q.rank()) e.fail("query, key and value need equal rank of 3 or more");
    const std::size_t r = q.shape.size();
    const int64_t L = q.shape[r - 2], E = q.shape[r - 1], S = k.shape[r - 2], EV = v.shape[r - 1];
    if (k.shape[r - 1] != E || v.shape[r - 2] != S) e.fail("key or value does not fit the query");
    int64_t nb = 1;
    for (std::size_t d = 0; d + 2 < r; ++d) {
        if (k.shape[d] != q.shape[d] || v.shape[d] != q.shape[d]) e.fail("batch dimensions differ");
        nb *= q.shape[d];
    }
    Dims shape = q.shape;
    shape.back() = EV;
    Tensor& y = e.out(0);
    y.reset(DType::fp32, shape);
    Dims scoreShape(q.shape.begin(), q.shape.end() - 1);
    scoreShape.push_back(S);
    if (mask) broadcastShapes(e, scoreShape, mask->shape);
    const float scale = 1.0f / std::sqrt(static_cast<float>(E));
    // Mask strides broadcast onto [batch..., L, S].
    const Dims ms = mask ? broadcastStrides(mask->shape, r) : Dims(r, 0);
    // The matrices of the batch are independent: they go over the worker pool.
    WorkerPool::shared().parallelFor(nb, 1, [&](int64_t begin, int64_t end) {
        float* scores = scratch(tlsScratch, static_cast<std::size_t>(L * S));
        for (int64_t bi = begin; bi < end; ++bi) {
            gemm(false, true, L, S, E, q.f.data() + bi * L * E, k.f.data() + bi * S * E, scores, nullptr);
            int64_t maskBase = 0;
            if (mask) {
                int64_t rem = bi;
                for (std::size_t d = r - 2; d-- > 0;) {
                    maskBase += (rem % q.shape[d]) * ms[d];
                    rem /= q.shape[d];
                }
            }
            for (int64_t l = 0; l < L; ++l) {
                float* row = scores + l * S;
                float m = -std::numeric_limits<float>::infinity();
                for (int64_t s = 0; s < S; ++s) {
                    float val = row[s] * scale;
                    if (mask) {
                        const double mv = mask->at(maskBase + l * ms[r - 2] + s * ms[r - 1]);
                        if (mask->dtype == DType::boolean) val = mv != 0 ? val : -std::numeric_limits<float>::infinity();
                        else val += static_cast<float>(mv);
                    }
                    row[s] = val;
                    m = std::max(m, val);
                }
                float sum = 0;
                for (int64_t s = 0; s < S; ++s) sum += (row[s] = std::exp(row[s] - m));
                for (int64_t s = 0; s < S; ++s) row[s] /= sum;
            }
            gemm(false, false, L, EV, S, scores, v.f.data() + bi * S * EV, y.f.data() + bi * L * EV, nullptr);
        }
    });
}

} // namespace

void registerLinalgKernels(KernelTable& t) {
    t["linear"] = linear;
    t["matmul"] = matmul;
    t["conv"] = conv;
    t["lstm"] = lstm;
    t["scaled_dot_product_attention"] = attention;
}

} // namespace brannowick::ml::runtime

// Transposed convolution, pooling and nearest-neighbour upsampling and
// resizing (synthesis and diarization networks), the simpler recurrent
// layers, index ops (top-k, sorting, one-hot, n-d gathers, scatters) and the
// per-channel normalisations and activations.
#include "speech/foundation/ml/runtime/internal/Kernel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

#include <cblas.h>

namespace brannowick::ml::runtime {

namespace {

Dims intsOr(Exec& e, const char* name, std::size_t n, int64_t fallback) {
    if (!e.has(name)) return Dims(n, fallback);
    auto v = e.ints(name);
    if (v.size() != n) e.fail(std::string(name) + " must have " + std::to_string(n) + " entries");
    return v;
}

// ---------------------------------------------------------------- conv_transpose

void convTranspose(Exec& e) {
    const Tensor& x = e.realIn("x");
    const Tensor& w = e.realIn("weight");
    const Tensor* b = e.realOpt("bias");
    if (x.storage() != Storage::real || w.storage() != Storage::real) e.fail("x and weight must be floating point");
    if (x.rank() < 3 || x.rank() > 5 || w.rank() != x.rank()) e.fail("x must be [N, C, spatial...] with a weight of the same rank");
    const auto S = static_cast<std::size_t>(x.rank() - 2);
    const int64_t N = x.shape[0], Cin = x.shape[1], G = e.integer("groups", 1);
    if (G <= 0 || w.shape[0] != Cin || Cin % G) e.fail("weight " + shapeText(w.shape) + " does not fit input " + shapeText(x.shape));
    const int64_t coutG = w.shape[1], Cout = coutG * G, cinG = Cin / G;
    if (b && b->count() != Cout) e.fail("bias has the wrong length");
    const auto st = intsOr(e, "strides", S, 1), dl = intsOr(e, "dilations", S, 1), pad = intsOr(e, "pad", 2 * S, 0);
    const std::string padType = e.text("pad_type", "valid");
    Dims D(3, 1), K(3, 1), Sd(3, 1), Dl(3, 1), full(3, 1), out(3, 1), crop(3, 0);
    Dims given;
    if (e.has("output_shape")) given = e.ints("output_shape").vector();
    for (std::size_t k = 0; k < S; ++k) {
        const std::size_t a = 3 - S + k;
        D[a] = x.shape[k + 2];
        K[a] = w.shape[k + 2];
        Sd[a] = st[k];
        Dl[a] = dl[k];
        if (Sd[a] <= 0 || Dl[a] <= 0) e.fail("strides and dilations must be positive");
        full[a] = (D[a] - 1) * Sd[a] + (K[a] - 1) * Dl[a] + 1;
        if (padType == "valid") {
            out[a] = full[a];
        } else if (padType == "custom") {
            crop[a] = pad[2 * k];
            out[a] = full[a] - pad[2 * k] - pad[2 * k + 1];
        } else if (padType == "same") {
            out[a] = D[a] * Sd[a];
            crop[a] = std::max<int64_t>(0, full[a] - out[a]) / 2;
        } else {
            e.fail("unknown pad_type \"" + padType + "\"");
        }
        if (given.size() == S + 2) {
            out[a] = given[k + 2];
            crop[a] = padType == "custom" ? pad[2 * k] : std::max<int64_t>(0, full[a] - out[a]) / 2;
        }
        if (out[a] < 0) e.fail("negative output size");
    }
    Dims shape = {N, Cout};
    for (std::size_t k = 0; k < S; ++k) shape.push_back(out[3 - S + k]);
    Tensor& y = e.out(0);
    y.reset(DType::fp32, shape);
    const int64_t inSp = D[0] * D[1] * D[2], outSp = out[0] * out[1] * out[2], kVol = K[0] * K[1] * K[2];
    for (int64_t n = 0; n < N; ++n)
        for (int64_t co = 0; co < Cout; ++co) {
            float* yc = y.f.data() + (n * Cout + co) * outSp;
            std::fill(yc, yc + outSp, b ? b->f[static_cast<std::size_t>(co)] : 0.0f);
            const int64_t g = co / coutG, cog = co % coutG;
            for (int64_t ci = 0; ci < cinG; ++ci) {
                const int64_t cin = g * cinG + ci;
                const float* xc = x.f.data() + (n * Cin + cin) * inSp;
                const float* wc = w.f.data() + (cin * coutG + cog) * kVol;
                for (int64_t i0 = 0; i0 < D[0]; ++i0)
                    for (int64_t i1 = 0; i1 < D[1]; ++i1)
                        for (int64_t i2 = 0; i2 < D[2]; ++i2) {
                            const float v = xc[(i0 * D[1] + i1) * D[2] + i2];
                            for (int64_t k0 = 0; k0 < K[0]; ++k0) {
                                const int64_t o0 = i0 * Sd[0] + k0 * Dl[0] - crop[0];
                                if (o0 < 0 || o0 >= out[0]) continue;
                                for (int64_t k1 = 0; k1 < K[1]; ++k1) {
                                    const int64_t o1 = i1 * Sd[1] + k1 * Dl[1] - crop[1];
                                    if (o1 < 0 || o1 >= out[1]) continue;
                                    for (int64_t k2 = 0; k2 < K[2]; ++k2) {
                                        const int64_t o2 = i2 * Sd[2] + k2 * Dl[2] - crop[2];
                                        if (o2 < 0 || o2 >= out[2]) continue;
                                        yc[(o0 * out[1] + o1) * out[2] + o2] += v * wc[(k0 * K[1] + k1) * K[2] + k2];
                                    }
                                }
                            }
                        }
            }
        }
}

// ---------------------------------------------------------------- pooling

enum class Pool { avg, max, l2 };

void pool(Exec& e, Pool kind) {
    const Tensor& x = e.realIn("x");
    if (x.storage() != Storage::real || x.rank() < 3 || x.rank() > 5) e.fail("x must be floating point [N, C, spatial...]");
    const auto S = static_cast<std::size_t>(x.rank() - 2);
    const auto ks = e.ints("kernel_sizes");
    if (ks.size() != S) e.fail("kernel_sizes must match the spatial rank");
    const auto st = intsOr(e, "strides", S, 1), pad = intsOr(e, "pad", 2 * S, 0);
    const std::string padType = e.text("pad_type", "valid");
    const bool ceilMode = e.flag("ceil_mode", false), exclude = e.flag("exclude_padding_from_average", false);
    Dims D(3, 1), K(3, 1), Sd(3, 1), P(3, 0), O(3, 1);
    for (std::size_t k = 0; k < S; ++k) {
        const std::size_t a = 3 - S + k;
        D[a] = x.shape[k + 2];
        K[a] = ks[k];
        Sd[a] = st[k];
        if (K[a] <= 0 || Sd[a] <= 0) e.fail("kernel sizes and strides must be positive");
        int64_t before = 0, after = 0;
        if (padType == "custom") {
            before = pad[2 * k];
            after = pad[2 * k + 1];
        } else if (padType == "same" || padType == "same_lower") {
            const int64_t o = (D[a] + Sd[a] - 1) / Sd[a];
            const int64_t total = std::max<int64_t>(0, (o - 1) * Sd[a] + K[a] - D[a]);
            before = padType == "same" ? total / 2 : total - total / 2;
            after = total - before;
        } else if (padType != "valid") {
            e.fail("unknown pad_type \"" + padType + "\"");
        }
        const int64_t span = D[a] + before + after - K[a];
        if (span < 0) e.fail("the window is larger than the padded input");
        O[a] = (ceilMode ? (span + Sd[a] - 1) / Sd[a] : span / Sd[a]) + 1;
        if (ceilMode && (O[a] - 1) * Sd[a] >= D[a] + before) --O[a]; // a last window starting in the right padding
        P[a] = before;
    }
    Dims shape = {x.shape[0], x.shape[1]};
    for (std::size_t k = 0; k < S; ++k) shape.push_back(O[3 - S + k]);
    Tensor& y = e.out(0);
    y.reset(DType::fp32, shape);
    const int64_t planes = x.shape[0] * x.shape[1], inSp = D[0] * D[1] * D[2], outSp = O[0] * O[1] * O[2];
    for (int64_t p = 0; p < planes; ++p) {
        const float* xp = x.f.data() + p * inSp;
        float* yp = y.f.data() + p * outSp;
        for (int64_t o0 = 0; o0 < O[0]; ++o0)
            for (int64_t o1 = 0; o1 < O[1]; ++o1)
                for (int64_t o2 = 0; o2 < O[2]; ++o2) {
                    double acc = kind == Pool::max ? -std::numeric_limits<double>::infinity() : 0.0;
                    int64_t inside = 0, total = 0;
                    for (int64_t k0 = 0; k0 < K[0]; ++k0)
                        for (int64_t k1 = 0; k1 < K[1]; ++k1)
                            for (int64_t k2 = 0; k2 < K[2]; ++k2) {
                                const int64_t i0 = o0 * Sd[0] - P[0] + k0, i1 = o1 * Sd[1] - P[1] + k1, i2 = o2 * Sd[2] - P[2] + k2;
                                ++total;
                                if (i0 < 0 || i0 >= D[0] || i1 < 0 || i1 >= D[1] || i2 < 0 || i2 >= D[2]) continue;
                                ++inside;
                                const double v = xp[(i0 * D[1] + i1) * D[2] + i2];
                                if (kind == Pool::max) acc = (v > acc || v != v) ? v : acc;
                                else if (kind == Pool::avg) acc += v;
                                else acc += v * v;
                            }
                    if (kind == Pool::avg) acc /= static_cast<double>(std::max<int64_t>(1, exclude ? inside : total));
                    if (kind == Pool::l2) acc = std::sqrt(acc);
                    yp[(o0 * O[1] + o1) * O[2] + o2] = static_cast<float>(acc);
                }
    }
}

// Nearest-neighbour copy of the last two axes: output row i reads input row
// `row(i)`, column j reads `col(j)`; both are clamped into the input.
template <class Row, class Col> void nearestPlanes(const Tensor& x, Tensor& y, Row row, Col col) {
    const std::size_t r = x.shape.size();
    const int64_t H = x.shape[r - 2], W = x.shape[r - 1], OH = y.shape[r - 2], OW = y.shape[r - 1];
    const int64_t planes = H * W == 0 ? 0 : x.count() / (H * W);
    for (int64_t p = 0; p < planes; ++p)
        for (int64_t i = 0; i < OH; ++i) {
            const float* src = x.f.data() + (p * H + std::min<int64_t>(H - 1, row(i))) * W;
            float* dst = y.f.data() + (p * OH + i) * OW;
            for (int64_t j = 0; j < OW; ++j) dst[j] = src[std::min<int64_t>(W - 1, col(j))];
        }
}

void upsampleNearest(Exec& e) {
    const Tensor& x = e.realIn("x");
    if (x.rank() < 3) e.fail("x needs rank 3 or more");
    const double sh = e.real("scale_factor_height", 1), sw = e.real("scale_factor_width", 1);
    if (!(sh > 0) || !(sw > 0)) e.fail("scale factors must be positive");
    thread_local std::vector<int64_t> shape; // keeps its capacity between runs
    shape.assign(x.shape.begin(), x.shape.end());
    const std::size_t r = shape.size();
    const int64_t H = x.shape[r - 2], W = x.shape[r - 1];
    shape[r - 2] = static_cast<int64_t>(std::floor(static_cast<double>(H) * sh));
    shape[r - 1] = static_cast<int64_t>(std::floor(static_cast<double>(W) * sw));
    Tensor& y = e.out(0);
    y.reset(DType::fp32, shape);
    nearestPlanes(x, y, [sh](int64_t i) { return static_cast<int64_t>(std::floor(static_cast<double>(i) / sh)); },
                  [sw](int64_t j) { return static_cast<int64_t>(std::floor(static_cast<double>(j) / sw)); });
}

// The same rule with the scale out/in, in integers so that it is exact:
// output i reads input floor(i·in/out).
void resizeNearest(Exec& e) {
    const Tensor& x = e.realIn("x");
    if (x.rank() < 3) e.fail("x needs rank 3 or more");
    const int64_t OH = e.integer("target_size_height"), OW = e.integer("target_size_width");
    if (OH < 1 || OW < 1) e.fail("target sizes must be positive, not " + std::to_string(OH) + " x " + std::to_string(OW));
    thread_local std::vector<int64_t> shape; // keeps its capacity between runs
    shape.assign(x.shape.begin(), x.shape.end());
    const std::size_t r = shape.size();
    const int64_t H = x.shape[r - 2], W = x.shape[r - 1];
    int64_t planes = 1;
    for (std::size_t d = 0; d + 2 < r; ++d) planes *= shape[d];
    if (planes > 0 && (H == 0 || W == 0)) e.fail("cannot resize an empty " + std::to_string(H) + " x " + std::to_string(W) + " plane");
    shape[r - 2] = OH;
    shape[r - 1] = OW;
    Tensor& y = e.out(0);
    y.reset(DType::fp32, shape);
    nearestPlanes(x, y, [H, OH](int64_t i) { return i * H / OH; }, [W, OW](int64_t j) { return j * W / OW; });
}

// ---------------------------------------------------------------- gru and rnn

float applyActivation(const std::string& name, float v) {
    if (name == "sigmoid") return 1.0f / (1.0f + std::exp(-v));
    if (name == "tanh" || name == "scaled_tanh") return std::tanh(v);
    if (name == "relu") return v < 0.0f ? 0.0f : v;
    if (name == "linear") return v;
    if (name == "sigmoid_hard" || name == "hard_sigmoid") return std::min(std::max(0.2f * v + 0.5f, 0.0f), 1.0f);
    return std::numeric_limits<float>::quiet_NaN();
}

void checkActivation(Exec& e, const std::string& name) {
    if (std::isnan(applyActivation(name, 0.5f))) e.unsupported("activation \"" + name + "\"");
}

// Shared frame of gru and rnn: `gates` blocks per step, `step` updates h from
// the input projection (bias included) and the previous h.
template <class Step> void recurrent(Exec& e, int gates, Step step) {
    const Tensor& x = e.realIn("x");
    const Tensor& wih = e.realIn("weight_ih");
    const Tensor& whh = e.realIn("weight_hh");
    if (x.storage() != Storage::real || x.rank() != 3) e.fail("x must be [seq, batch, input]");
    const int64_t S = x.shape[0], B = x.shape[1], I = x.shape[2];
    const int64_t H = whh.rank() == 2 ? whh.shape[1] : 0;
    if (wih.rank() != 2 || wih.shape[0] != gates * H || wih.shape[1] != I || whh.shape[0] != gates * H)
        e.fail("weights must be [" + std::to_string(gates) + "H, input] and [" + std::to_string(gates) + "H, H]");
    const Tensor& h0 = e.realIn("initial_h");
    if (h0.count() != B * H) e.fail("initial_h must be [batch, H]");
    const std::string direction = e.text("direction", "forward");
    if (direction != "forward" && direction != "reverse") e.fail("direction must be forward or reverse");
    const bool sequence = e.flag("output_sequence", false);
    Tensor& seq = e.out(0);
    Tensor& hOut = e.out(1);
    seq.reset(DType::fp32, {sequence ? S : 1, B, H});
    hOut.reset(DType::fp32, {B, H});
    std::vector<float> h(h0.f.begin(), h0.f.end());
    std::vector<float> gx(static_cast<std::size_t>(gates * H)), gh(static_cast<std::size_t>(gates * H));
    for (int64_t s = 0; s < S; ++s) {
        const int64_t t = direction == "reverse" ? S - 1 - s : s;
        for (int64_t b = 0; b < B; ++b) {
            float* hb = h.data() + b * H;
            cblas_sgemv(CblasRowMajor, CblasNoTrans, static_cast<int>(gates * H), static_cast<int>(I), 1.0f, wih.f.data(), static_cast<int>(I),
                        x.f.data() + (t * B + b) * I, 1, 0.0f, gx.data(), 1);
            step(gx.data(), hb, H, whh, gh.data());
            if (sequence) std::memcpy(seq.f.data() + (s * B + b) * H, hb, static_cast<std::size_t>(H) * 4);
        }
    }
    std::memcpy(hOut.f.data(), h.data(), h.size() * 4);
    if (!sequence) std::memcpy(seq.f.data(), h.data(), h.size() * 4);
}

void gru(Exec& e) {
    const Tensor* bias = e.realOpt("bias");
    const Tensor* inputBias = e.realOpt("input_bias");
    const bool resetAfter = e.flag("reset_after", false);
    const std::string recName = e.text("recurrent_activation", "sigmoid"), actName = e.text("activation", "tanh");
    checkActivation(e, recName);
    checkActivation(e, actName);
    recurrent(e, 3, [&](float* gx, float* h, int64_t H, const Tensor& whh, float* gh) {
        if (bias && bias->count() != 3 * H) e.fail("bias must have 3H elements");
        if (inputBias && inputBias->count() != 3 * H) e.fail("input_bias must have 3H elements");
        auto bv = [&](int64_t k) { return bias ? bias->f[static_cast<std::size_t>(k)] : 0.0f; };
        auto ib = [&](int64_t k) { return inputBias ? inputBias->f[static_cast<std::size_t>(k)] : 0.0f; };
        // Gate blocks r, o (candidate), z.
        cblas_sgemv(CblasRowMajor, CblasNoTrans, static_cast<int>(3 * H), static_cast<int>(H), 1.0f, whh.f.data(), static_cast<int>(H), h, 1, 0.0f, gh, 1);
        std::vector<float> r(static_cast<std::size_t>(H)), z(static_cast<std::size_t>(H)), n(static_cast<std::size_t>(H));
        for (int64_t j = 0; j < H; ++j) {
            r[static_cast<std::size_t>(j)] = applyActivation(recName, gx[j] + ib(j) + gh[j] + bv(j));
            z[static_cast<std::size_t>(j)] = applyActivation(recName, gx[2 * H + j] + ib(2 * H + j) + gh[2 * H + j] + bv(2 * H + j));
        }
        if (resetAfter) {
            for (int64_t j = 0; j < H; ++j)
                n[static_cast<std::size_t>(j)] = applyActivation(actName, gx[H + j] + ib(H + j) + r[static_cast<std::size_t>(j)] * (gh[H + j] + bv(H + j)));
        } else {
            // The reset gate scales h before the recurrent product.
            std::vector<float> rh(static_cast<std::size_t>(H));
            for (int64_t j = 0; j < H; ++j) rh[static_cast<std::size_t>(j)] = r[static_cast<std::size_t>(j)] * h[j];
            cblas_sgemv(CblasRowMajor, CblasNoTrans, static_cast<int>(H), static_cast<int>(H), 1.0f, whh.f.data() + H * H, static_cast<int>(H), rh.data(), 1, 0.0f,
                        gh + H, 1);
            for (int64_t j = 0; j < H; ++j) n[static_cast<std::size_t>(j)] = applyActivation(actName, gx[H + j] + ib(H + j) + gh[H + j] + bv(H + j));
        }
        for (int64_t j = 0; j < H; ++j) {
            const float zj = z[static_cast<std::size_t>(j)];
            h[j] = (1.0f - zj) * n[static_cast<std::size_t>(j)] + zj * h[j];
        }
    });
}

void rnn(Exec& e) {
    const Tensor* bias = e.realOpt("bias");
    const std::string actName = e.text("activation", "tanh");
    checkActivation(e, actName);
    recurrent(e, 1, [&](float* gx, float* h, int64_t H, const Tensor& whh, float* gh) {
        if (bias && bias->count() != H) e.fail("bias must have H elements");
        cblas_sgemv(CblasRowMajor, CblasNoTrans, static_cast<int>(H), static_cast<int>(H), 1.0f, whh.f.data(), static_cast<int>(H), h, 1, 0.0f, gh, 1);
        for (int64_t j = 0; j < H; ++j) h[j] = applyActivation(actName, gx[j] + gh[j] + (bias ? bias->f[static_cast<std::size_t>(j)] : 0.0f));
    });
}

// ---------------------------------------------------------------- index ops

void topk(Exec& e, bool argsortOnly) {
    const Tensor& x = e.in("x");
    const int64_t axis = normAxis(e, e.integer("axis", -1), x.rank());
    const bool ascending = e.flag("ascending", false);
    const int64_t n = x.shape[static_cast<std::size_t>(axis)];
    int64_t k = argsortOnly ? n : e.integer("k", 1);
    if (k == -1) k = n;
    if (k < 0 || k > n) e.fail("k = " + std::to_string(k) + " outside a dimension of " + std::to_string(n));
    int64_t outer = 1, inner = 1;
    for (int64_t d = 0; d < axis; ++d) outer *= x.shape[static_cast<std::size_t>(d)];
    for (std::size_t d = static_cast<std::size_t>(axis) + 1; d < x.shape.size(); ++d) inner *= x.shape[d];
    Dims shape = x.shape;
    shape[static_cast<std::size_t>(axis)] = k;
    Tensor* values = argsortOnly ? nullptr : &e.out(0);
    Tensor* indices = argsortOnly ? &e.out(0) : (e.outputCount() > 1 ? &e.out(1) : nullptr);
    if (values) values->reset(x.storage() == Storage::real ? DType::fp32 : DType::int32, shape);
    if (indices) indices->reset(DType::int32, shape);
    Dims order(static_cast<std::size_t>(n));
    for (int64_t o = 0; o < outer; ++o)
        for (int64_t in = 0; in < inner; ++in) {
            std::iota(order.begin(), order.end(), 0);
            auto value = [&](int64_t i) { return x.at((o * n + i) * inner + in); };
            std::stable_sort(order.begin(), order.end(), [&](int64_t a, int64_t b) { return ascending ? value(a) < value(b) : value(a) > value(b); });
            for (int64_t j = 0; j < k; ++j) {
                const int64_t dst = (o * k + j) * inner + in;
                if (values) {
                    if (values->storage() == Storage::real) values->f[static_cast<std::size_t>(dst)] = static_cast<float>(value(order[static_cast<std::size_t>(j)]));
                    else values->i[static_cast<std::size_t>(dst)] = static_cast<int32_t>(value(order[static_cast<std::size_t>(j)]));
                }
                if (indices) indices->i[static_cast<std::size_t>(dst)] = static_cast<int32_t>(order[static_cast<std::size_t>(j)]);
            }
        }
}

void oneHot(Exec& e) {
    const Tensor& ind = e.in("indices");
    const int64_t size = e.integer("one_hot_vector_size");
    if (size < 0) e.fail("negative vector size");
    const int64_t axis = normAxis(e, e.integer("axis", -1), ind.rank() + 1);
    const Tensor* on = e.opt("on_value");
    const Tensor* off = e.opt("off_value");
    const bool real = (on && on->storage() == Storage::real) || (off && off->storage() == Storage::real);
    const double onV = on ? on->at(0) : 1.0, offV = off ? off->at(0) : 0.0;
    Dims shape = ind.shape;
    shape.insert(shape.begin() + axis, size);
    Tensor& y = e.out(0);
    y.reset(real ? DType::fp32 : DType::int32, shape);
    int64_t outer = 1, inner = 1;
    for (int64_t d = 0; d < axis; ++d) outer *= ind.shape[static_cast<std::size_t>(d)];
    for (std::size_t d = static_cast<std::size_t>(axis); d < ind.shape.size(); ++d) inner *= ind.shape[d];
    for (int64_t o = 0; o < outer; ++o)
        for (int64_t v = 0; v < size; ++v)
            for (int64_t in = 0; in < inner; ++in) {
                const double val = static_cast<int64_t>(ind.at(o * inner + in)) == v ? onV : offV;
                const auto dst = static_cast<std::size_t>((o * size + v) * inner + in);
                if (real) y.f[dst] = static_cast<float>(val);
                else y.i[dst] = static_cast<int32_t>(val);
            }
}

int64_t boundedIndex(Exec& e, int64_t v, int64_t n) {
    if (v < 0) v += n;
    if (v < 0 || v >= n) e.fail("index outside a dimension of " + std::to_string(n));
    return v;
}

void gatherNd(Exec& e) {
    const Tensor& x = e.in("x");
    const Tensor& ind = e.in("indices");
    const int64_t b = e.integer("batch_dims", 0);
    if (ind.rank() < 1) e.fail("indices need rank 1 or more");
    const int64_t M = ind.shape.back();
    if (b < 0 || b + M > x.rank()) e.fail("indices address more dimensions than x has");
    Dims shape(ind.shape.begin(), ind.shape.end() - 1);
    shape.insert(shape.end(), x.shape.begin() + b + M, x.shape.end());
    Tensor& y = e.out(0);
    y.reset(x.storage() == Storage::real ? DType::fp32 : DType::int32, shape);
    const auto xs = rowMajorStrides(x.shape);
    int64_t batch = 1, slice = 1;
    for (int64_t d = 0; d < b; ++d) batch *= x.shape[static_cast<std::size_t>(d)];
    for (std::size_t d = static_cast<std::size_t>(b + M); d < x.shape.size(); ++d) slice *= x.shape[d];
    const int64_t tuples = M == 0 ? 0 : ind.count() / M, perBatch = batch == 0 ? 0 : tuples / batch;
    for (int64_t t = 0; t < tuples; ++t) {
        int64_t off = (perBatch ? t / perBatch : 0) * (b > 0 ? xs[static_cast<std::size_t>(b - 1)] : 0);
        for (int64_t m = 0; m < M; ++m)
            off += boundedIndex(e, static_cast<int64_t>(ind.at(t * M + m)), x.shape[static_cast<std::size_t>(b + m)]) * xs[static_cast<std::size_t>(b + m)];
        for (int64_t s = 0; s < slice; ++s) {
            const auto dst = static_cast<std::size_t>(t * slice + s);
            if (y.storage() == Storage::real) y.f[dst] = x.f[static_cast<std::size_t>(off + s)];
            else y.i[dst] = x.i[static_cast<std::size_t>(off + s)];
        }
    }
}

// `scatter` combines update slice k with the data slice `indices[k]` along
// `axis`; `scatter_along_axis` combines each update element with the data
// element whose coordinate on `axis` its index gives. Both view data and
// updates as [outer, dim, inner] around the axis. Every index is checked
// before the output is written.
void scatter(Exec& e, bool alongAxis) {
    const Tensor& data = e.in("data");
    const Tensor& ind = e.in("indices");
    const Tensor& upd = e.in("updates");
    if (ind.storage() != Storage::integer) e.fail("indices must be integers");
    if (data.storage() == Storage::text || upd.storage() != data.storage()) e.fail("data and updates must be numbers of one kind");
    if (data.rank() < 1) e.fail("data needs rank 1 or more");
    const int64_t axis = normAxis(e, e.integer("axis", 0), data.rank());
    const ScatterMode mode = scatterMode(e);
    const auto a = static_cast<std::size_t>(axis);
    if (alongAxis) {
        if (ind.shape != upd.shape || ind.rank() != data.rank())
            e.fail("indices " + shapeText(ind.shape) + " and updates " + shapeText(upd.shape) + " must share one shape of the data's rank");
    } else if (ind.rank() != 1 || upd.rank() != data.rank() || upd.shape[a] != ind.count()) {
        e.fail("updates " + shapeText(upd.shape) + " do not fit " + std::to_string(ind.count()) + " indices along axis " + std::to_string(axis));
    }
    for (std::size_t d = 0; d < data.shape.size(); ++d)
        if (d != a && upd.shape[d] != data.shape[d]) e.fail("updates " + shapeText(upd.shape) + " do not fit data " + shapeText(data.shape));
    const int64_t n = data.shape[a], k = upd.shape[a];
    int64_t outer = 1, inner = 1;
    for (std::size_t d = 0; d < a; ++d) outer *= data.shape[d];
    for (std::size_t d = a + 1; d < data.shape.size(); ++d) inner *= data.shape[d];
    for (int64_t j = 0; j < ind.count(); ++j) scatterIndex(e, ind.i[static_cast<std::size_t>(j)], n);

    Tensor& y = e.out(0);
    const bool integral = data.storage() == Storage::integer;
    y.reset(integral ? data.dtype : DType::fp32, data.shape);
    if (integral) std::copy(data.i.begin(), data.i.end(), y.i.begin());
    else std::copy(data.f.begin(), data.f.end(), y.f.begin());
    for (int64_t o = 0; o < outer; ++o)
        for (int64_t j = 0; j < k; ++j) {
            const int64_t src = (o * k + j) * inner;
            for (int64_t in = 0; in < inner; ++in) {
                const int32_t index = ind.i[static_cast<std::size_t>(alongAxis ? src + in : j)];
                const auto dst = static_cast<std::size_t>((o * n + (index < 0 ? index + n : index)) * inner + in);
                const auto u = static_cast<std::size_t>(src + in);
                if (integral) y.i[dst] = static_cast<int32_t>(std::clamp(scatterCombine(e, mode, y.i[dst], upd.i[u], true), -2147483648.0, 2147483647.0));
                else y.f[dst] = static_cast<float>(scatterCombine(e, mode, y.f[dst], upd.f[u], false));
            }
        }
}

void prelu(Exec& e) {
    const Tensor& x = e.realIn("x");
    const Tensor& alpha = e.realIn("alpha");
    if (x.storage() != Storage::real || x.rank() < 2) e.fail("x must be floating point [B, C, ...]");
    const int64_t C = x.shape[1], S = C == 0 || x.shape[0] == 0 ? 0 : x.count() / (x.shape[0] * C);
    if (alpha.count() != C) e.fail("alpha must have one value per channel");
    Tensor& y = e.out(0);
    y.reset(DType::fp32, x.shape);
    for (int64_t k = 0; k < x.count(); ++k) {
        const float v = x.f[static_cast<std::size_t>(k)];
        y.f[static_cast<std::size_t>(k)] = v < 0.0f ? alpha.f[static_cast<std::size_t>((k / S) % C)] * v : v;
    }
}

void l2Norm(Exec& e) {
    const Tensor& x = e.realIn("x");
    if (x.storage() != Storage::real || x.rank() < 3) e.fail("x must be floating point of rank 3 or more");
    const double eps = e.real("epsilon", 1e-6);
    const std::size_t r = x.shape.size();
    const int64_t n = x.shape[r - 1] * x.shape[r - 2] * x.shape[r - 3];
    Tensor& y = e.out(0);
    y.reset(DType::fp32, x.shape);
    for (int64_t base = 0; n > 0 && base < x.count(); base += n) {
        double s = 0;
        for (int64_t k = 0; k < n; ++k) s += static_cast<double>(x.f[static_cast<std::size_t>(base + k)]) * x.f[static_cast<std::size_t>(base + k)];
        const double inv = 1.0 / std::sqrt(s + eps);
        for (int64_t k = 0; k < n; ++k) y.f[static_cast<std::size_t>(base + k)] = static_cast<float>(x.f[static_cast<std::size_t>(base + k)] * inv);
    }
}

// Each element divided by (k + alpha/size · Σ x²)^beta, the sum taken over a
// window of `size` channels around its own: size/2 before it and
// (size − 1)/2 after it, cut at the first and last channel.
void localResponseNorm(Exec& e) {
    const Tensor& x = e.realIn("x");
    if (x.rank() < 3) e.fail("x must be [N, C, spatial...] of rank 3 or more");
    const int64_t size = e.integer("size");
    if (size < 1) e.fail("size must be positive, not " + std::to_string(size));
    const double alpha = e.real("alpha", 1e-4), beta = e.real("beta", 0.75), k = e.real("k", 1.0);
    const int64_t N = x.shape[0], C = x.shape[1], S = N * C == 0 ? 0 : x.count() / (N * C);
    const int64_t before = size / 2, after = (size - 1) / 2;
    Tensor& y = e.out(0);
    y.reset(DType::fp32, x.shape);
    const float* xf = x.f.data();
    float* yf = y.f.data();
    for (int64_t n = 0; n < N; ++n)
        for (int64_t c = 0; c < C; ++c) {
            float* yc = yf + (n * C + c) * S;
            std::fill(yc, yc + S, 0.0f);
            for (int64_t w = std::max<int64_t>(0, c - before); w <= std::min(C - 1, c + after); ++w) {
                const float* xw = xf + (n * C + w) * S;
                for (int64_t s = 0; s < S; ++s) yc[s] += xw[s] * xw[s];
            }
            const float* xc = xf + (n * C + c) * S;
            for (int64_t s = 0; s < S; ++s)
                yc[s] = static_cast<float>(xc[s] * std::pow(k + alpha / static_cast<double>(size) * yc[s], -beta));
        }
}

// alpha_c · log(1 + e^(beta_c · x)) per channel (axis 1), computed as
// max(z, 0) + log1p(e^−|z|) so that large inputs neither overflow nor round
// to zero.
void softplusParametric(Exec& e) {
    const Tensor& x = e.realIn("x");
    const Tensor& alpha = e.realIn("alpha");
    const Tensor& beta = e.realIn("beta");
    if (x.rank() < 3) e.fail("x must be [N, C, spatial...] of rank 3 or more");
    const int64_t N = x.shape[0], C = x.shape[1], S = N * C == 0 ? 0 : x.count() / (N * C);
    if (alpha.count() != C || beta.count() != C)
        e.fail("alpha and beta must have one value per channel (" + std::to_string(C) + "), not " + std::to_string(alpha.count()) + " and " +
               std::to_string(beta.count()));
    Tensor& y = e.out(0);
    y.reset(DType::fp32, x.shape);
    for (int64_t n = 0; n < N; ++n)
        for (int64_t c = 0; c < C; ++c) {
            const float a = alpha.f[static_cast<std::size_t>(c)], b = beta.f[static_cast<std::size_t>(c)];
            const float* xc = x.f.data() + (n * C + c) * S;
            float* yc = y.f.data() + (n * C + c) * S;
            for (int64_t s = 0; s < S; ++s) {
                const float z = b * xc[s];
                yc[s] = a * (std::max(z, 0.0f) + std::log1p(std::exp(-std::fabs(z))));
            }
        }
}

} // namespace

void registerSpatialKernels(KernelTable& t) {
    t["conv_transpose"] = convTranspose;
    t["avg_pool"] = [](Exec& e) { pool(e, Pool::avg); };
    t["max_pool"] = [](Exec& e) { pool(e, Pool::max); };
    t["l2_pool"] = [](Exec& e) { pool(e, Pool::l2); };
    t["upsample_nearest_neighbor"] = upsampleNearest;
    t["gru"] = gru;
    t["rnn"] = rnn;
    t["topk"] = [](Exec& e) { topk(e, false); };
    t["argsort"] = [](Exec& e) { topk(e, true); };
    t["one_hot"] = oneHot;
    t["gather_nd"] = gatherNd;
    t["scatter"] = [](Exec& e) { scatter(e, false); };
    t["scatter_along_axis"] = [](Exec& e) { scatter(e, true); };
    t["prelu"] = prelu;
    t["l2_norm"] = l2Norm;
    t["local_response_norm"] = localResponseNorm;
    t["softplus_parametric"] = softplusParametric;
    t["resize_nearest_neighbor"] = resizeNearest;
}

} // namespace brannowick::ml::runtime

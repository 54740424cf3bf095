// Convolutions, matrix products, linear layers, LSTM and attention against
// plain reference loops over random shapes and values.
#include "RuntimeTestSupport.h"

using namespace rt_test;

namespace {

// ------------------------------------------------------------------ conv

struct ConvCase {
    std::vector<int64_t> x;      // [N, Cin, spatial...]
    std::vector<int64_t> kernel; // spatial kernel sizes
    int64_t cout;
    int64_t groups;
    std::vector<int64_t> strides, dilations;
    std::string padType;
    std::vector<int64_t> pad; // custom only
    bool bias;
};

// Plain cross-correlation over explicit loops; the padding is computed here from the rule, not by the runtime.
std::vector<float> referenceConv(const ConvCase& c, const std::vector<float>& x, const std::vector<float>& w, const std::vector<float>& b,
                                 std::vector<int64_t>& outShape) {
    const std::size_t S = c.kernel.size();
    std::vector<int64_t> D(3, 1), K(3, 1), St(3, 1), Dl(3, 1), P(3, 0), O(3, 1);
    for (std::size_t k = 0; k < S; ++k) {
        const std::size_t a = 3 - S + k;
        D[a] = c.x[2 + k];
        K[a] = c.kernel[k];
        St[a] = c.strides[k];
        Dl[a] = c.dilations[k];
        const int64_t E = (K[a] - 1) * Dl[a] + 1;
        if (c.padType == "valid") {
            O[a] = (D[a] - E) / St[a] + 1;
        } else if (c.padType == "custom") {
            P[a] = c.pad[2 * k];
            O[a] = (D[a] + c.pad[2 * k] + c.pad[2 * k + 1] - E) / St[a] + 1;
        } else {
            O[a] = (D[a] + St[a] - 1) / St[a];
            const int64_t total = std::max<int64_t>(0, (O[a] - 1) * St[a] + E - D[a]);
            P[a] = c.padType == "same" ? total / 2 : total - total / 2;
        }
    }
    const int64_t N = c.x[0], Cin = c.x[1], G = c.groups, cinG = Cin / G, coutG = c.cout / G;
    outShape = {N, c.cout};
    for (std::size_t k = 0; k < S; ++k) outShape.push_back(O[3 - S + k]);
    std::vector<float> y(static_cast<std::size_t>(countOf(outShape)));
    for (int64_t n = 0; n < N; ++n)
        for (int64_t co = 0; co < c.cout; ++co) {
            const int64_t g = co / coutG;
            for (int64_t o0 = 0; o0 < O[0]; ++o0)
                for (int64_t o1 = 0; o1 < O[1]; ++o1)
                    for (int64_t o2 = 0; o2 < O[2]; ++o2) {
                        double acc = c.bias ? b[static_cast<std::size_t>(co)] : 0.0;
                        for (int64_t ci = 0; ci < cinG; ++ci)
                            for (int64_t k0 = 0; k0 < K[0]; ++k0)
                                for (int64_t k1 = 0; k1 < K[1]; ++k1)
                                    for (int64_t k2 = 0; k2 < K[2]; ++k2) {
                                        const int64_t i0 = o0 * St[0] - P[0] + k0 * Dl[0];
                                        const int64_t i1 = o1 * St[1] - P[1] + k1 * Dl[1];
                                        const int64_t i2 = o2 * St[2] - P[2] + k2 * Dl[2];
                                        if (i0 < 0 || i0 >= D[0] || i1 < 0 || i1 >= D[1] || i2 < 0 || i2 >= D[2]) continue;
                                        const int64_t xi = (((n * Cin + g * cinG + ci) * D[0] + i0) * D[1] + i1) * D[2] + i2;
                                        const int64_t wi = (((co * cinG + ci) * K[0] + k0) * K[1] + k1) * K[2] + k2;
                                        acc += static_cast<double>(x[static_cast<std::size_t>(xi)]) * w[static_cast<std::size_t>(wi)];
                                    }
                        y[static_cast<std::size_t>((((n * c.cout + co) * O[0] + o0) * O[1] + o1) * O[2] + o2)] = static_cast<float>(acc);
                    }
        }
    return y;
}

TEST(ConvKernel, MatchesTheReferenceForPadTypesStridesDilationsAndGroups) {
    const std::vector<ConvCase> cases = {
        {{1, 3, 11}, {3}, 4, 1, {1}, {1}, "valid", {}, true},
        {{2, 4, 10}, {4}, 6, 2, {2}, {1}, "same", {}, true},          // even kernel: odd extra padding at the end
        {{1, 4, 10}, {4}, 4, 1, {3}, {1}, "same_lower", {}, false},   // extra padding at the start
        {{1, 2, 9}, {3}, 3, 1, {1}, {3}, "custom", {2, 1}, true},
        {{1, 8, 12}, {9}, 8, 8, {1}, {1}, "same", {}, true},          // depthwise
        {{1, 64, 130, 129}, {3, 3}, 64, 64, {2, 2}, {1, 1}, "same", {}, true}, // depthwise, big enough to be split over threads
        {{1, 8, 7}, {1}, 5, 1, {1}, {1}, "valid", {}, true},          // pointwise
        {{2, 40, 30}, {1}, 70, 1, {1}, {1}, "valid", {}, true},       // pointwise over several row tiles and weight panels
        {{1, 1, 9}, {3}, 1, 1, {1}, {1}, "same", {}, false},          // one channel in and out: both depthwise and ungrouped
        {{2, 3, 7, 6}, {3, 2}, 4, 1, {2, 1}, {1, 2}, "same", {}, true},
        {{1, 4, 8, 8}, {3, 3}, 4, 4, {2, 2}, {1, 1}, "custom", {1, 0, 0, 2}, false},
        {{1, 6, 5, 6}, {3, 3}, 4, 2, {1, 1}, {1, 1}, "valid", {}, true},
        {{1, 2, 4, 5, 6}, {2, 3, 2}, 3, 1, {1, 2, 1}, {1, 1, 2}, "same", {}, true},
    };
    std::mt19937 rng(7);
    for (const auto& c : cases) {
        std::vector<int64_t> wShape = {c.cout, c.x[1] / c.groups};
        wShape.insert(wShape.end(), c.kernel.begin(), c.kernel.end());
        const auto x = randomVector(static_cast<std::size_t>(countOf(c.x)), rng);
        const auto w = randomVector(static_cast<std::size_t>(countOf(wShape)), rng);
        const auto b = randomVector(static_cast<std::size_t>(c.cout), rng);
        std::vector<int64_t> outShape;
        // The weights went through half precision: compare with the rounded weights.
        std::vector<float> wh(w.size());
        for (std::size_t k = 0; k < w.size(); ++k) wh[k] = brannowick::ml::halfToFloat(brannowick::ml::floatToHalf(w[k]));
        const auto wantHalf = referenceConv(c, x, wh, b, outShape);
        std::vector<int64_t> pad(2 * c.kernel.size(), 0);
        if (c.padType == "custom") pad = c.pad;
        std::string body = "        " + ttype("fp32", outShape) + " y = conv(" + (c.bias ? "bias = " + floats(b, {c.cout}) + ", " : std::string()) +
                           "dilations = " + ints(c.dilations) + ", groups = int32(" + std::to_string(c.groups) + "), pad = " + ints(pad) +
                           ", pad_type = string(\"" + c.padType + "\"), strides = " + ints(c.strides) + ", weight = w, x = x)[name = string(\"y\")];";
        WeightWriter weights;
        const auto off = weights.addFp16(w);
        body = "        " + ttype("fp16", wShape) + " w = const()[name = string(\"w\"), val = " + blob("fp16", wShape, off) + "];\n" + body;
        const auto out = run({{"x", c.x, x}}, body, {"y"}, "ios17", &weights);
        EXPECT_EQ(out[0].shape(), outShape) << c.padType;
        expectNear(valuesOf(out[0]), wantHalf, 1e-4f, "conv " + c.padType + " " + shapeList(c.x));
    }
}

// ------------------------------------------------------------------ matmul and linear

TEST(MatmulKernel, MatchesTheReferenceWithTransposesAndBroadcastBatches) {
    struct Case {
        std::vector<int64_t> x, y;
        bool tx, ty;
    };
    const Case cases[] = {
        {{3, 4}, {4, 5}, false, false}, {{2, 3, 4}, {4, 5}, false, false}, {{2, 4, 3}, {2, 5, 4}, true, true},
        {{1, 3, 4}, {2, 4, 2}, false, false}, {{4}, {2, 4, 3}, false, false}, {{2, 3, 4}, {4}, false, false},
        {{4}, {4}, false, false}, {{2, 1, 3, 4}, {1, 3, 5, 4}, false, true},
        // Large enough for the rows to be split over the worker pool, plainly and transposed.
        {{70, 300}, {300, 120}, false, false}, {{300, 70}, {120, 300}, true, true},
        // Batches spread over the worker pool.
        {{6, 40, 64}, {6, 64, 50}, false, false}, {{3, 1, 40, 64}, {1, 4, 50, 64}, false, true},
    };
    std::mt19937 rng(3);
    for (const auto& c : cases) {
        const auto xv = randomVector(static_cast<std::size_t>(countOf(c.x)), rng);
        const auto yv = randomVector(static_cast<std::size_t>(countOf(c.y)), rng);
        // Reference: promote vectors, broadcast batches, explicit loops.
        auto xs = c.x, ys = c.y;
        if (xs.size() == 1) xs.insert(xs.begin(), 1);
        if (ys.size() == 1) ys.push_back(1);
        const int64_t M = c.tx ? xs.back() : xs[xs.size() - 2], K = c.tx ? xs[xs.size() - 2] : xs.back();
        const int64_t N = c.ty ? ys[ys.size() - 2] : ys.back();
        const std::size_t r = std::max(xs.size(), ys.size()) - 2;
        std::vector<int64_t> batch(r);
        for (std::size_t k = 0; k < r; ++k) {
            const int64_t dx = k < r - (xs.size() - 2) ? 1 : xs[k - (r - (xs.size() - 2))];
            const int64_t dy = k < r - (ys.size() - 2) ? 1 : ys[k - (r - (ys.size() - 2))];
            batch[k] = std::max(dx, dy);
        }
        std::vector<float> want;
        const int64_t nb = countOf(batch);
        for (int64_t bi = 0; bi < nb; ++bi) {
            int64_t ox = 0, oy = 0, rem = bi, sx = 1, sy = 1;
            for (std::size_t k = r; k-- > 0;) {
                const int64_t i = rem % batch[k];
                rem /= batch[k];
                const int64_t dx = k < r - (xs.size() - 2) ? 1 : xs[k - (r - (xs.size() - 2))];
                const int64_t dy = k < r - (ys.size() - 2) ? 1 : ys[k - (r - (ys.size() - 2))];
                ox += (dx == 1 ? 0 : i) * sx;
                oy += (dy == 1 ? 0 : i) * sy;
                sx *= dx;
                sy *= dy;
            }
            for (int64_t m = 0; m < M; ++m)
                for (int64_t n = 0; n < N; ++n) {
                    double acc = 0;
                    for (int64_t k = 0; k < K; ++k) {
                        const float a = xv[static_cast<std::size_t>(ox * M * K + (c.tx ? k * M + m : m * K + k))];
                        const float b = yv[static_cast<std::size_t>(oy * K * N + (c.ty ? n * K + k : k * N + n))];
                        acc += static_cast<double>(a) * b;
                    }
                    want.push_back(static_cast<float>(acc));
                }
        }
        std::vector<int64_t> outShape = batch;
        if (c.x.size() > 1) outShape.push_back(M);
        if (c.y.size() > 1) outShape.push_back(N);
        const std::string body = "        " + (outShape.empty() ? std::string("fp32") : ttype("fp32", outShape)) +
                                 " z = matmul(transpose_x = bool(" + (c.tx ? "true" : "false") + "), transpose_y = bool(" + (c.ty ? "true" : "false") +
                                 "), x = x, y = y)[name = string(\"z\")];";
        const auto out = run({{"x", c.x, xv}, {"y", c.y, yv}}, body, {"z"});
        expectNear(valuesOf(out[0]), want, 1e-4f, "matmul " + shapeList(c.x) + " x " + shapeList(c.y));
    }
}

TEST(LinearKernel, MatchesTheReferenceOverLeadingDimensions) {
    std::mt19937 rng(5);
    const std::vector<int64_t> xs = {2, 3, 6};
    const auto x = randomVector(36, rng), w = randomVector(24, rng), b = randomVector(4, rng);
    std::vector<float> want;
    for (int64_t r = 0; r < 6; ++r)
        for (int64_t o = 0; o < 4; ++o) {
            double acc = b[static_cast<std::size_t>(o)];
            for (int64_t i = 0; i < 6; ++i) acc += static_cast<double>(x[static_cast<std::size_t>(r * 6 + i)]) * w[static_cast<std::size_t>(o * 6 + i)];
            want.push_back(static_cast<float>(acc));
        }
    const std::string body = "        tensor<fp32, [2, 3, 4]> y = linear(bias = " + floats(b, {4}) + ", weight = " + floats(w, {4, 6}) + ", x = x)[name = string(\"y\")];";
    const auto out = run({{"x", xs, x}}, body, {"y"});
    EXPECT_EQ(out[0].shape(), (std::vector<int64_t>{2, 3, 4}));
    expectNear(valuesOf(out[0]), want, 1e-5f);
}

TEST(LinearKernel, HalfPrecisionWeightsGiveTheSameRowsOnEveryPath) {
    // One or two rows take the matrix-vector path over the weights' half-precision bits, more rows the matrix product;
    // where the CPU allows, weights are packed at load. A weight with very few outputs stays plain. Without a bias the
    // output buffer (reused, so holding stale values) must be written, never added to.
    std::mt19937 rng(8);
    const std::pair<int64_t, int64_t> shapes[] = {{64, 136}, {520, 512} /* splits over the workers */, {3, 30000} /* stays plain */};
    for (const auto& [dout, din] : shapes)
        for (const bool withBias : {true, false}) {
            const auto w = randomVector(static_cast<std::size_t>(dout * din), rng), b = randomVector(static_cast<std::size_t>(dout), rng);
            WeightWriter weights;
            const auto off = weights.addFp16(w);
            for (const int64_t rows : {1, 2, 5}) {
                const auto x = randomVector(static_cast<std::size_t>(rows * din), rng);
                std::vector<float> want;
                for (int64_t r = 0; r < rows; ++r)
                    for (int64_t o = 0; o < dout; ++o) {
                        double acc = withBias ? b[static_cast<std::size_t>(o)] : 0.0;
                        for (int64_t i = 0; i < din; ++i)
                            acc += static_cast<double>(x[static_cast<std::size_t>(r * din + i)]) *
                                   brannowick::ml::halfToFloat(brannowick::ml::floatToHalf(w[static_cast<std::size_t>(o * din + i)]));
                        want.push_back(static_cast<float>(acc));
                    }
                const std::string bias = withBias ? "bias = " + floats(b, {dout}) + ", " : std::string();
                const std::string body = "        " + ttype("fp16", {dout, din}) + " w = const()[name = string(\"w\"), val = " + blob("fp16", {dout, din}, off) + "];\n"
                                         "        " + ttype("fp32", {rows, dout}) + " y = linear(" + bias + "weight = w, x = x)[name = string(\"y\")];";
                const auto out = run({{"x", {rows, din}, x}}, body, {"y"}, "ios17", &weights);
                expectNear(valuesOf(out[0]), want, 2e-5f * (din > 1000 ? 10.0f : 1.0f),
                           std::to_string(rows) + " rows of " + std::to_string(din) + (withBias ? " with bias" : " without bias"));
            }
        }
}

// ------------------------------------------------------------------ lstm

float sigm(float v) { return 1.0f / (1.0f + std::exp(-v)); }

// One direction in gate order i, f, o, z; returns per-step h in processing order.
std::vector<std::vector<float>> referenceLstm(const std::vector<float>& x, int64_t S, int64_t B, int64_t I, int64_t H, const std::vector<float>& wih,
                                              const std::vector<float>& whh, const std::vector<float>& bias, const std::vector<float>& peep,
                                              bool reverse, float clip, std::vector<float>& h, std::vector<float>& c) {
    std::vector<std::vector<float>> steps;
    for (int64_t s = 0; s < S; ++s) {
        const int64_t t = reverse ? S - 1 - s : s;
        std::vector<float> hn(h.size()), cn(c.size());
        for (int64_t b = 0; b < B; ++b)
            for (int64_t j = 0; j < H; ++j) {
                float g[4];
                for (int q = 0; q < 4; ++q) {
                    double acc = bias[static_cast<std::size_t>(q * H + j)];
                    for (int64_t i = 0; i < I; ++i) acc += static_cast<double>(wih[static_cast<std::size_t>((q * H + j) * I + i)]) * x[static_cast<std::size_t>((t * B + b) * I + i)];
                    for (int64_t k = 0; k < H; ++k) acc += static_cast<double>(whh[static_cast<std::size_t>((q * H + j) * H + k)]) * h[static_cast<std::size_t>(b * H + k)];
                    g[q] = static_cast<float>(acc);
                }
                const float cp = c[static_cast<std::size_t>(b * H + j)];
                const float ig = sigm(g[0] + peep[static_cast<std::size_t>(j)] * cp);
                const float fg = sigm(g[1] + peep[static_cast<std::size_t>(H + j)] * cp);
                const float zg = std::tanh(g[3]);
                float cc = fg * cp + ig * zg;
                if (clip > 0) cc = std::min(std::max(cc, -clip), clip);
                const float og = sigm(g[2] + peep[static_cast<std::size_t>(2 * H + j)] * cc);
                cn[static_cast<std::size_t>(b * H + j)] = cc;
                hn[static_cast<std::size_t>(b * H + j)] = og * std::tanh(cc);
            }
        h = hn;
        c = cn;
        steps.push_back(h);
    }
    return steps;
}

TEST(LstmKernel, MatchesTheReferenceInEveryDirection) {
  // One stream (the matrix-vector path) and a batch of two.
  for (const int64_t B : {int64_t{1}, int64_t{2}}) {
    const int64_t S = 5, I = 3, H = 4;
    std::mt19937 rng(11);
    const auto x = randomVector(static_cast<std::size_t>(S * B * I), rng);
    struct Dir {
        std::vector<float> wih, whh, bias, peep;
    };
    auto makeDir = [&] { return Dir{randomVector(static_cast<std::size_t>(4 * H * I), rng), randomVector(static_cast<std::size_t>(4 * H * H), rng),
                                    randomVector(static_cast<std::size_t>(4 * H), rng), randomVector(static_cast<std::size_t>(3 * H), rng)}; };
    const Dir f = makeDir(), bk = makeDir();
    for (const std::string direction : {"forward", "reverse", "bidirectional"})
        for (const bool sequence : {true, false})
            for (const float clip : {0.0f, 0.3f}) {
                const int64_t D = direction == "bidirectional" ? 2 : 1;
                const auto h0 = randomVector(static_cast<std::size_t>(B * D * H), rng), c0 = randomVector(static_cast<std::size_t>(B * D * H), rng);
                // Reference.
                std::vector<float> hf(static_cast<std::size_t>(B * H)), cf(hf.size()), hb(hf.size()), cb(hf.size());
                for (int64_t b = 0; b < B; ++b)
                    for (int64_t j = 0; j < H; ++j) {
                        hf[static_cast<std::size_t>(b * H + j)] = h0[static_cast<std::size_t>(b * D * H + j)];
                        cf[static_cast<std::size_t>(b * H + j)] = c0[static_cast<std::size_t>(b * D * H + j)];
                        if (D == 2) {
                            hb[static_cast<std::size_t>(b * H + j)] = h0[static_cast<std::size_t>(b * D * H + H + j)];
                            cb[static_cast<std::size_t>(b * H + j)] = c0[static_cast<std::size_t>(b * D * H + H + j)];
                        }
                    }
                const auto fs = referenceLstm(x, S, B, I, H, f.wih, f.whh, f.bias, f.peep, direction == "reverse", clip, hf, cf);
                std::vector<std::vector<float>> bs;
                if (D == 2) bs = referenceLstm(x, S, B, I, H, bk.wih, bk.whh, bk.bias, bk.peep, true, clip, hb, cb);
                std::vector<float> wantSeq, wantH, wantC;
                const int64_t rows = sequence ? S : 1;
                for (int64_t t = 0; t < rows; ++t)
                    for (int64_t b = 0; b < B; ++b) {
                        const auto& frow = sequence ? fs[static_cast<std::size_t>(t)] : fs.back();
                        for (int64_t j = 0; j < H; ++j) wantSeq.push_back(frow[static_cast<std::size_t>(b * H + j)]);
                        if (D == 2) {
                            // Time-aligned: the backward state after input t was reached at step S - 1 - t.
                            const auto& brow = sequence ? bs[static_cast<std::size_t>(S - 1 - t)] : bs.back();
                            for (int64_t j = 0; j < H; ++j) wantSeq.push_back(brow[static_cast<std::size_t>(b * H + j)]);
                        }
                    }
                for (int64_t b = 0; b < B; ++b) {
                    for (int64_t j = 0; j < H; ++j) {
                        wantH.push_back(hf[static_cast<std::size_t>(b * H + j)]);
                        wantC.push_back(cf[static_cast<std::size_t>(b * H + j)]);
                    }
                    if (D == 2)
                        for (int64_t j = 0; j < H; ++j) {
                            wantH.push_back(hb[static_cast<std::size_t>(b * H + j)]);
                            wantC.push_back(cb[static_cast<std::size_t>(b * H + j)]);
                        }
                }
                std::string args = "activation = string(\"tanh\"), bias = " + floats(f.bias, {4 * H}) + ", cell_activation = string(\"tanh\"), ";
                if (clip > 0) args += "clip = fp32(" + hexFloat(clip) + "), ";
                args += "direction = string(\"" + direction + "\"), initial_c = c0, initial_h = h0, output_sequence = bool(" +
                        (sequence ? "true" : "false") + "), peephole = " + floats(f.peep, {3 * H}) +
                        ", recurrent_activation = string(\"sigmoid\"), weight_hh = " + floats(f.whh, {4 * H, H}) + ", weight_ih = " + floats(f.wih, {4 * H, I});
                if (D == 2)
                    args += ", bias_back = " + floats(bk.bias, {4 * H}) + ", peephole_back = " + floats(bk.peep, {3 * H}) +
                            ", weight_hh_back = " + floats(bk.whh, {4 * H, H}) + ", weight_ih_back = " + floats(bk.wih, {4 * H, I});
                args += ", x = x";
                const std::string body = "        " + ttype("fp32", {rows, B, D * H}) + " seq, " + ttype("fp32", {B, D * H}) + " hn, " + ttype("fp32", {B, D * H}) +
                                         " cn = lstm(" + args + ")[name = string(\"l\")];";
                const auto out = run({{"c0", {B, D * H}, c0}, {"h0", {B, D * H}, h0}, {"x", {S, B, I}, x}}, body, {"seq", "hn", "cn"});
                const std::string what = direction + (sequence ? " sequence" : " last") + (clip > 0 ? " clipped" : "") + " batch " + std::to_string(B);
                expectNear(valuesOf(out[0]), wantSeq, 1e-4f, what + " output");
                expectNear(valuesOf(out[1]), wantH, 1e-4f, what + " h");
                expectNear(valuesOf(out[2]), wantC, 1e-4f, what + " c");
            }
  }
}

// ------------------------------------------------------------------ attention

TEST(AttentionKernel, MatchesTheReferenceWithBooleanAndAdditiveMasks) {
    const int64_t B = 2, L = 3, S = 4, E = 5, EV = 2;
    std::mt19937 rng(13);
    const auto q = randomVector(static_cast<std::size_t>(B * L * E), rng), k = randomVector(static_cast<std::size_t>(B * S * E), rng),
               v = randomVector(static_cast<std::size_t>(B * S * EV), rng), m = randomVector(static_cast<std::size_t>(L * S), rng);
    for (const bool boolean : {false, true}) {
        std::vector<float> want;
        for (int64_t b = 0; b < B; ++b)
            for (int64_t l = 0; l < L; ++l) {
                std::vector<double> sc(static_cast<std::size_t>(S));
                double mx = -1e30;
                for (int64_t s = 0; s < S; ++s) {
                    double acc = 0;
                    for (int64_t e = 0; e < E; ++e) acc += static_cast<double>(q[static_cast<std::size_t>((b * L + l) * E + e)]) * k[static_cast<std::size_t>((b * S + s) * E + e)];
                    acc /= std::sqrt(static_cast<double>(E));
                    const float mv = m[static_cast<std::size_t>(l * S + s)];
                    if (boolean) acc = mv > 0 || s == 0 ? acc : -1e300;
                    else acc += mv;
                    sc[static_cast<std::size_t>(s)] = acc;
                    mx = std::max(mx, acc);
                }
                double sum = 0;
                for (auto& s : sc) sum += (s = std::exp(s - mx));
                for (int64_t ev = 0; ev < EV; ++ev) {
                    double acc = 0;
                    for (int64_t s = 0; s < S; ++s) acc += sc[static_cast<std::size_t>(s)] / sum * v[static_cast<std::size_t>((b * S + s) * EV + ev)];
                    want.push_back(static_cast<float>(acc));
                }
            }
        std::string maskDef;
        if (boolean) {
            std::string vals;
            for (int64_t l = 0; l < L; ++l)
                for (int64_t s = 0; s < S; ++s) vals += std::string(vals.empty() ? "" : ", ") + (m[static_cast<std::size_t>(l * S + s)] > 0 || s == 0 ? "true" : "false");
            maskDef = "tensor<bool, [3, 4]>([" + vals + "])";
        } else {
            maskDef = floats(m, {L, S});
        }
        const std::string body = "        tensor<fp32, [2, 3, 2]> y = scaled_dot_product_attention(attn_mask = " + maskDef + ", key = k, query = q, value = v)[name = string(\"a\")];";
        const auto out = run({{"k", {B, S, E}, k}, {"q", {B, L, E}, q}, {"v", {B, S, EV}, v}}, body, {"y"}, "ios18");
        expectNear(valuesOf(out[0]), want, 1e-4f, boolean ? "bool mask" : "float mask");
    }
}

} // namespace

namespace {

TEST(LinalgKernels, ParametersOfTheWrongTypeFailThePredictionInsteadOfReadingOutOfBounds) {
    const std::vector<std::string> bodies = {
        "        tensor<fp32, [1, 2]> y = linear(weight = tensor<int32, [2, 2]>([1, 2, 3, 4]), x = x)[name = string(\"y\")];",
        "        tensor<fp32, [1, 2]> y = layer_norm(axes = tensor<int32, [1]>([-1]), gamma = tensor<int32, [2]>([1, 1]), x = x)[name = string(\"y\")];",
        "        tensor<fp32, [1, 2]> y = linear(bias = tensor<bool, [2]>([true, false]), weight = tensor<fp32, [2, 2]>([1, 2, 3, 4]), x = x)[name = string(\"y\")];",
    };
    for (const auto& body : bodies) {
        try {
            run({{"x", {1, 2}, {1, 2}}}, body, {"y"});
            ADD_FAILURE() << body;
        } catch (const ModelError& e) {
            EXPECT_EQ(e.kind(), ModelError::Kind::predictionFailed) << e.what();
            EXPECT_NE(std::string(e.what()).find("must be floating point"), std::string::npos) << e.what();
        }
    }
}

} // namespace

// Flipping, sliding windows, n-d scatter, bilinear resampling, the two-operand
// einsum and layer normalisation over any axes, each against plain reference
// loops.
#include "RuntimeTestSupport.h"

#include <algorithm>

using namespace rt_test;

namespace {

std::vector<float> iota(int64_t n) {
    std::vector<float> v(static_cast<std::size_t>(n));
    for (int64_t k = 0; k < n; ++k) v[static_cast<std::size_t>(k)] = static_cast<float>(k);
    return v;
}

TEST(IndexingKernels, ReverseFlipsListedAxesOrAll) {
    const std::vector<int64_t> shape = {2, 3, 4};
    const auto x = iota(24);
    struct Case {
        std::string axesArg; // empty: absent
        std::vector<bool> flip;
    };
    const Case cases[] = {
        {"", {true, true, true}},
        {"axes = " + ints({1}) + ", ", {false, true, false}},
        {"axes = " + ints({-1, 0}) + ", ", {true, false, true}},
    };
    for (const auto& c : cases) {
        const auto out = run({{"x", shape, x}}, "        tensor<fp32, [2, 3, 4]> y = reverse(" + c.axesArg + "x = x)[name = string(\"y\")];", {"y"});
        std::vector<float> want(24);
        for (int64_t k = 0; k < 24; ++k) {
            auto idx = unravel(k, shape);
            for (std::size_t d = 0; d < 3; ++d)
                if (c.flip[d]) idx[d] = shape[d] - 1 - idx[d];
            want[static_cast<std::size_t>(k)] = x[static_cast<std::size_t>(ravel(idx, shape))];
        }
        EXPECT_EQ(out[0].shape(), shape) << c.axesArg;
        EXPECT_EQ(valuesOf(out[0]), want) << c.axesArg;
    }
    EXPECT_THROW(run({{"x", shape, x}}, "        tensor<fp32, [2, 3, 4]> y = reverse(axes = " + ints({3}) + ", x = x)[name = string(\"y\")];", {"y"}),
                 ModelError);
}

TEST(IndexingKernels, SlidingWindowsInsertsTheWindowAxisAfterTheShortenedAxis) {
    const std::vector<int64_t> shape = {2, 7, 3};
    const auto x = iota(42);
    struct Case {
        int64_t axis, size, stride;
    };
    for (const Case c : {Case{1, 3, 1}, Case{1, 3, 2}, Case{-2, 7, 1}, Case{0, 1, 1}, Case{2, 2, 3}, Case{1, 4, 3}}) {
        const int64_t a = c.axis < 0 ? c.axis + 3 : c.axis;
        const int64_t windows = (shape[static_cast<std::size_t>(a)] - c.size) / c.stride + 1;
        std::vector<int64_t> outShape(shape.begin(), shape.begin() + a);
        outShape.push_back(windows);
        outShape.push_back(c.size);
        outShape.insert(outShape.end(), shape.begin() + a + 1, shape.end());
        const std::string body = "        " + ttype("fp32", outShape) + " y = sliding_windows(axis = int32(" + std::to_string(c.axis) +
                                 "), size = int32(" + std::to_string(c.size) + "), stride = int32(" + std::to_string(c.stride) +
                                 "), x = x)[name = string(\"y\")];";
        const auto out = run({{"x", shape, x}}, body, {"y"});
        std::vector<float> want(static_cast<std::size_t>(countOf(outShape)));
        for (int64_t k = 0; k < countOf(outShape); ++k) {
            const auto o = unravel(k, outShape);
            std::vector<int64_t> src(o.begin(), o.begin() + a);
            src.push_back(o[static_cast<std::size_t>(a)] * c.stride + o[static_cast<std::size_t>(a) + 1]);
            src.insert(src.end(), o.begin() + a + 2, o.end());
            want[static_cast<std::size_t>(k)] = x[static_cast<std::size_t>(ravel(src, shape))];
        }
        EXPECT_EQ(out[0].shape(), outShape) << c.axis << "/" << c.size << "/" << c.stride;
        EXPECT_EQ(valuesOf(out[0]), want) << c.axis << "/" << c.size << "/" << c.stride;
    }
    // A window longer than the axis, or a zero stride, is refused.
    for (const std::string args : {"axis = int32(1), size = int32(8)", "axis = int32(1), size = int32(2), stride = int32(0)"})
        EXPECT_THROW(run({{"x", shape, x}}, "        tensor<fp32, [2, ?, ?, 3]> y = sliding_windows(" + args + ", x = x)[name = string(\"y\")];", {"y"}),
                     ModelError)
            << args;
}

TEST(IndexingKernels, ScatterNdCombinesSlicesInOrderForEveryMode) {
    const std::vector<int64_t> shape = {3, 2, 2};
    const auto data = iota(12);
    // Two vectors of M = 2 address rows [2, 1] and [0, 0]; a repeated address
    // shows that updates are applied one after another.
    const std::vector<std::vector<int64_t>> indexSets = {{2, 1, 0, 0}, {1, 0, 1, 0}, {-1, 1, 0, -2}};
    const std::vector<float> upd = {1.5f, -2.0f, 3.0f, 4.0f};
    for (const std::string mode : {"update", "add", "sub", "mul", "div", "max", "min"})
        for (const auto& indices : indexSets) {
            const std::string body = "        tensor<fp32, [3, 2, 2]> y = scatter_nd(data = d, indices = i, mode = string(\"" + mode +
                                     "\"), updates = u)[name = string(\"y\")];";
            std::vector<float> idxF(indices.begin(), indices.end());
            const bool negative = std::any_of(indices.begin(), indices.end(), [](int64_t v) { return v < 0; });
            auto want = data;
            for (int t = 0; t < 2; ++t) {
                int64_t r0 = indices[static_cast<std::size_t>(2 * t)], r1 = indices[static_cast<std::size_t>(2 * t + 1)];
                if (r0 < 0) r0 += 3;
                if (r1 < 0) r1 += 2;
                for (int s = 0; s < 2; ++s) {
                    float& a = want[static_cast<std::size_t>((r0 * 2 + r1) * 2 + s)];
                    const float b = upd[static_cast<std::size_t>(t * 2 + s)];
                    a = mode == "update" ? b : mode == "add" ? a + b : mode == "sub" ? a - b : mode == "mul" ? a * b : mode == "div" ? a / b
                        : mode == "max" ? std::max(a, b) : std::min(a, b);
                }
            }
            const std::vector<Input> inputs = {{"d", shape, data}, {"i", {2, 2}, idxF, "int32"}, {"u", {2, 2}, upd}};
            // Negative indices count from the end before ios17 and are out of range from it.
            const std::string opset = negative ? "ios16" : "ios17";
            const auto out = run(inputs, body, {"y"}, opset);
            expectNear(valuesOf(out[0]), want, 1e-6f, mode);
            if (negative) {
                EXPECT_THROW(run(inputs, body, {"y"}, "ios17"), ModelError) << mode;
            }
        }
}

TEST(IndexingKernels, ScatterNdRefusesBadIndicesAndShapes) {
    const std::string body = "        tensor<fp32, [3, 2]> y = scatter_nd(data = d, indices = i, mode = string(\"add\"), updates = u)[name = string(\"y\")];";
    struct Case {
        std::vector<int64_t> indShape;
        std::vector<float> ind;
        std::vector<int64_t> updShape;
    };
    const Case cases[] = {
        {{1, 1}, {3}, {1, 2}},        // past the end
        {{1, 1}, {-4}, {1, 2}},       // before the start
        {{1, 1}, {0}, {2, 2}},        // updates of the wrong shape
        {{1, 3}, {0, 0, 0}, {1}},     // more index components than dimensions
    };
    for (const auto& c : cases)
        EXPECT_THROW(run({{"d", {3, 2}, iota(6)}, {"i", c.indShape, c.ind, "int32"}, {"u", c.updShape, std::vector<float>(static_cast<std::size_t>(countOf(c.updShape)), 1.0f)}},
                         body, {"y"}, "ios16"),
                     ModelError)
            << shapeList(c.indShape);
}

// Position of output i on an axis of `in` resized to `out`, clamped.
double gridPoint(const std::string& rule, int64_t i, int64_t in, int64_t out) {
    double p = rule == "align" ? (out > 1 ? static_cast<double>(i) * static_cast<double>(in - 1) / static_cast<double>(out - 1) : 0.0)
               : rule == "half" ? (static_cast<double>(i) + 0.5) * static_cast<double>(in) / static_cast<double>(out) - 0.5
                                : static_cast<double>(i) * static_cast<double>(in) / static_cast<double>(out);
    return std::clamp(p, 0.0, static_cast<double>(in - 1));
}

// Direct bilinear sampling of the last two axes of `x`.
std::vector<float> bilinearReference(const std::vector<float>& x, const std::vector<int64_t>& shape, int64_t OH, int64_t OW, const std::string& rule) {
    const std::size_t r = shape.size();
    const int64_t H = shape[r - 2], W = shape[r - 1], planes = countOf(shape) / (H * W);
    std::vector<float> y;
    for (int64_t p = 0; p < planes; ++p)
        for (int64_t i = 0; i < OH; ++i)
            for (int64_t j = 0; j < OW; ++j) {
                const double py = gridPoint(rule, i, H, OH), px = gridPoint(rule, j, W, OW);
                const auto y0 = static_cast<int64_t>(std::floor(py)), x0 = static_cast<int64_t>(std::floor(px));
                const int64_t y1 = std::min(y0 + 1, H - 1), x1 = std::min(x0 + 1, W - 1);
                const double wy = py - static_cast<double>(y0), wx = px - static_cast<double>(x0);
                auto at = [&](int64_t a, int64_t b) { return static_cast<double>(x[static_cast<std::size_t>((p * H + a) * W + b)]); };
                y.push_back(static_cast<float>((1 - wy) * ((1 - wx) * at(y0, x0) + wx * at(y0, x1)) + wy * ((1 - wx) * at(y1, x0) + wx * at(y1, x1))));
            }
    return y;
}

TEST(ResamplingKernels, UpsampleBilinearFollowsEachSamplingRule) {
    const std::vector<int64_t> shape = {1, 2, 3, 4};
    std::mt19937 rng(7);
    const auto x = randomVector(24, rng);
    struct Case {
        std::string flags, opset, rule;
        float sh, sw;
    };
    const Case cases[] = {
        {"", "ios17", "align", 2.0f, 2.0f},                                  // align_corners defaults to true
        {"align_corners = bool(false), ", "ios15", "half", 2.0f, 3.0f},      // ios15: false means half-pixel centres
        {"align_corners = bool(false), ", "ios17", "half", 1.5f, 0.5f},      // half_pixel_centers absent: not align_corners
        {"align_corners = bool(false), half_pixel_centers = bool(false), ", "ios16", "legacy", 2.0f, 1.75f},
        {"align_corners = bool(true), ", "ios16", "align", 0.4f, 2.5f},      // a single output row samples position 0
    };
    for (const auto& c : cases) {
        const auto OH = static_cast<int64_t>(std::floor(3 * c.sh)), OW = static_cast<int64_t>(std::floor(4 * c.sw));
        const std::string body = "        " + ttype("fp32", {1, 2, OH, OW}) + " y = upsample_bilinear(" + c.flags + "scale_factor_height = fp32(" +
                                 hexFloat(c.sh) + "), scale_factor_width = fp32(" + hexFloat(c.sw) + "), x = x)[name = string(\"y\")];";
        const auto out = run({{"x", shape, x}}, body, {"y"}, c.opset);
        EXPECT_EQ(out[0].shape(), (std::vector<int64_t>{1, 2, OH, OW})) << c.flags << c.opset;
        expectNear(valuesOf(out[0]), bilinearReference(x, shape, OH, OW, c.rule), 1e-5f, c.flags + c.opset);
    }
    EXPECT_THROW(run({{"x", {3, 4}, iota(12)}}, "        tensor<fp32, [6, 8]> y = upsample_bilinear(scale_factor_height = fp32(2), scale_factor_width = fp32(2), x = x)[name = string(\"y\")];", {"y"}),
                 ModelError);
}

TEST(ResamplingKernels, ResizeTakesTrailingSizesAndKeepsZeroEntries) {
    std::mt19937 rng(11);
    const std::vector<int64_t> shape = {2, 3, 5};
    const auto x = randomVector(30, rng);
    struct Case {
        std::vector<int64_t> target;
        int64_t dims;
        std::string sampling, rule;
    };
    const Case cases[] = {
        {{1, 4, 8}, 2, "ALIGN_CORNERS", "align"},
        {{0, 3}, 2, "UNALIGN_CORNERS", "half"},   // 0 keeps the input's size
        {{9, 9, 2}, 1, "DEFAULT", "legacy"},      // only the last entry is used
        {{7, 1, 0}, 3, "DEFAULT", "legacy"},      // three axes at once
    };
    for (const auto& c : cases) {
        std::vector<int64_t> outShape = shape;
        for (int64_t k = 0; k < c.dims; ++k) {
            const int64_t t = c.target[c.target.size() - static_cast<std::size_t>(c.dims - k)];
            const std::size_t a = shape.size() - static_cast<std::size_t>(c.dims - k);
            if (t != 0) outShape[a] = t;
        }
        // Reference: multilinear sampling over every resized axis.
        std::vector<float> want;
        for (int64_t o = 0; o < countOf(outShape); ++o) {
            const auto idx = unravel(o, outShape);
            std::vector<int64_t> lo = idx, hi = idx;
            std::vector<double> w(shape.size(), 0.0);
            for (std::size_t a = shape.size() - static_cast<std::size_t>(c.dims); a < shape.size(); ++a) {
                const double p = gridPoint(c.rule, idx[a], shape[a], outShape[a]);
                lo[a] = static_cast<int64_t>(std::floor(p));
                hi[a] = std::min(lo[a] + 1, shape[a] - 1);
                w[a] = p - static_cast<double>(lo[a]);
            }
            double acc = 0;
            for (int corner = 0; corner < 8; ++corner) {
                std::vector<int64_t> at(shape.size());
                double weight = 1;
                for (std::size_t a = 0; a < 3; ++a) {
                    const bool up = (corner >> a) & 1;
                    at[a] = up ? hi[a] : lo[a];
                    weight *= up ? w[a] : 1 - w[a];
                }
                acc += weight * x[static_cast<std::size_t>(ravel(at, shape))];
            }
            want.push_back(static_cast<float>(acc));
        }
        const std::string body = "        " + ttype("fp32", outShape) + " y = resize(interpolation_mode = string(\"LINEAR\"), resized_dims = uint32(" +
                                 std::to_string(c.dims) + "), sampling_mode = string(\"" + c.sampling + "\"), shape = s, x = x)[name = string(\"y\")];";
        std::vector<float> target(c.target.begin(), c.target.end());
        const auto out = run({{"s", {static_cast<int64_t>(target.size())}, target, "int32"}, {"x", shape, x}}, body, {"y"});
        EXPECT_EQ(out[0].shape(), outShape) << c.sampling;
        expectNear(valuesOf(out[0]), want, 1e-5f, c.sampling);
    }
    // Nearest neighbour on the default grid reads floor(i * in / out); integer data stays integer.
    const std::vector<float> big = {16777218.0f, -3.0f, 5.0f};
    const std::string nearestBody = "        tensor<int32, [1, 7]> y = resize(interpolation_mode = string(\"NEAREST_NEIGHBOR\"), resized_dims = uint32(1), "
                                    "sampling_mode = string(\"DEFAULT\"), shape = s, x = x)[name = string(\"y\")];";
    const auto out = run({{"s", {2}, {1, 7}, "int32"}, {"x", {1, 3}, big, "int32"}}, nearestBody, {"y"});
    std::vector<int32_t> got;
    for (int64_t k = 0; k < out[0].count(); ++k) got.push_back(static_cast<int32_t>(out[0].value(k)));
    std::vector<int32_t> wantInts;
    for (int64_t i = 0; i < 7; ++i) wantInts.push_back(i * 3 / 7 == 0 ? 16777218 : i * 3 / 7 == 1 ? -3 : 5);
    EXPECT_EQ(got, wantInts);
    // Unknown modes and a negative size are refused.
    for (const std::string args : {"interpolation_mode = string(\"CUBIC\"), resized_dims = uint32(1)", "resized_dims = uint32(1), sampling_mode = string(\"SIDEWAYS\")",
                                   "resized_dims = uint32(4)"})
        EXPECT_THROW(run({{"s", {2}, {1, 7}, "int32"}, {"x", shape, x}}, "        tensor<fp32, [2, 3, ?]> y = resize(" + args + ", shape = s, x = x)[name = string(\"y\")];", {"y"}),
                     ModelError)
            << args;
    EXPECT_THROW(run({{"s", {1}, {-2}, "int32"}, {"x", shape, x}}, "        tensor<fp32, [2, 3, ?]> y = resize(resized_dims = uint32(1), shape = s, x = x)[name = string(\"y\")];", {"y"}),
                 ModelError);
}

TEST(EinsumKernels, BatchMatrixProductsWithRenamedLettersAndBroadcasting) {
    std::mt19937 rng(3);
    struct Case {
        std::string equation;
        std::vector<int64_t> a, b; // a [N, C, H, W] and b [N, W, H, U] (rank 3: no N)
    };
    const Case cases[] = {
        {"nchw,nwhu->nchu", {2, 3, 4, 5}, {2, 5, 4, 6}},
        {"bkqd,bdqe->bkqe", {2, 3, 4, 5}, {1, 5, 1, 6}},   // renamed; n and h of size 1 broadcast
        {"abcd, adce -> abce", {1, 2, 3, 4}, {3, 4, 3, 2}},
        {"chw,whr->chr", {3, 4, 5}, {5, 4, 2}},
        {"ijk,kjl->ijl", {3, 1, 5}, {5, 4, 2}},
    };
    for (const auto& c : cases) {
        const auto av = randomVector(static_cast<std::size_t>(countOf(c.a)), rng);
        const auto bv = randomVector(static_cast<std::size_t>(countOf(c.b)), rng);
        const bool r4 = c.a.size() == 4;
        auto get4 = [&](const std::vector<int64_t>& s) { return r4 ? s : std::vector<int64_t>{1, s[0], s[1], s[2]}; };
        const auto sa = get4(c.a), sb = get4(c.b);
        const int64_t N = std::max(sa[0], sb[0]), C = sa[1], H = std::max(sa[2], sb[2]), W = sa[3], U = sb[3];
        std::vector<float> want;
        for (int64_t n = 0; n < N; ++n)
            for (int64_t ch = 0; ch < C; ++ch)
                for (int64_t h = 0; h < H; ++h)
                    for (int64_t u = 0; u < U; ++u) {
                        double acc = 0;
                        for (int64_t w = 0; w < W; ++w)
                            acc += static_cast<double>(av[static_cast<std::size_t>(ravel({sa[0] == 1 ? 0 : n, ch, sa[2] == 1 ? 0 : h, w}, sa))]) *
                                   bv[static_cast<std::size_t>(ravel({sb[0] == 1 ? 0 : n, w, sb[2] == 1 ? 0 : h, u}, sb))];
                        want.push_back(static_cast<float>(acc));
                    }
        std::vector<int64_t> outShape = {N, C, H, U};
        if (!r4) outShape.erase(outShape.begin());
        const std::string body = "        " + ttype("fp32", outShape) + " y = einsum(equation = string(\"" + c.equation + "\"), values = (a, b))[name = string(\"y\")];";
        const auto out = run({{"a", c.a, av}, {"b", c.b, bv}}, body, {"y"});
        EXPECT_EQ(out[0].shape(), outShape) << c.equation;
        expectNear(valuesOf(out[0]), want, 1e-5f, c.equation);
    }
    // Other equations (a plain transpose-free matmul, repeated letters, wrong ranks) are refused, and mismatched sizes fail.
    struct Bad {
        std::string equation;
        std::vector<int64_t> a, b;
    };
    const Bad bad[] = {
        {"nchw,nhwu->nchu", {1, 2, 3, 4}, {1, 3, 4, 2}},
        {"nnhw,nwhu->nnhu", {2, 2, 3, 4}, {2, 4, 3, 2}},
        {"chw,whr->chr", {1, 2, 3, 4}, {1, 4, 3, 2}},
        {"chw,whr->chr", {3, 4, 5}, {6, 4, 2}},
        {"nchw,nwhu->nchu", {2, 3, 4, 5}, {3, 5, 4, 6}},
    };
    for (const auto& c : bad)
        EXPECT_THROW(run({{"a", c.a, std::vector<float>(static_cast<std::size_t>(countOf(c.a)), 1.0f)}, {"b", c.b, std::vector<float>(static_cast<std::size_t>(countOf(c.b)), 1.0f)}},
                         "        tensor<fp32, [?, ?, ?, ?]> y = einsum(equation = string(\"" + c.equation + "\"), values = (a, b))[name = string(\"y\")];", {"y"}),
                     ModelError)
            << c.equation;
}

TEST(NormKernels, LayerNormOverAnyAxesMatchesReferenceStatistics) {
    std::mt19937 rng(5);
    const std::vector<int64_t> shape = {2, 3, 4, 5};
    const auto x = randomVector(120, rng, -2.0f, 3.0f);
    struct Case {
        std::vector<int64_t> axes;
        bool affine;
    };
    const Case cases[] = {{{1}, true}, {{0, 2}, true}, {{-3, -1}, false}, {{1, 2}, true}, {{2, 3}, true}, {{0, 1, 2, 3}, false}, {{3}, true}};
    for (const auto& c : cases) {
        std::vector<bool> normed(4, false);
        for (int64_t a : c.axes) normed[static_cast<std::size_t>(a < 0 ? a + 4 : a)] = true;
        std::vector<int64_t> gshape;
        for (std::size_t d = 0; d < 4; ++d)
            if (normed[d]) gshape.push_back(shape[d]);
        const auto gamma = randomVector(static_cast<std::size_t>(countOf(gshape)), rng, 0.5f, 1.5f);
        const auto beta = randomVector(static_cast<std::size_t>(countOf(gshape)), rng);
        // Reference: for each element, the statistics of all elements sharing its non-normalised coordinates.
        std::vector<float> want(120);
        for (int64_t k = 0; k < 120; ++k) {
            const auto idx = unravel(k, shape);
            double sum = 0, sq = 0;
            int64_t n = 0;
            for (int64_t m = 0; m < 120; ++m) {
                const auto other = unravel(m, shape);
                bool same = true;
                for (std::size_t d = 0; d < 4; ++d) same = same && (normed[d] || other[d] == idx[d]);
                if (!same) continue;
                sum += x[static_cast<std::size_t>(m)];
                ++n;
            }
            const double mean = sum / static_cast<double>(n);
            for (int64_t m = 0; m < 120; ++m) {
                const auto other = unravel(m, shape);
                bool same = true;
                for (std::size_t d = 0; d < 4; ++d) same = same && (normed[d] || other[d] == idx[d]);
                if (same) sq += (x[static_cast<std::size_t>(m)] - mean) * (x[static_cast<std::size_t>(m)] - mean);
            }
            std::vector<int64_t> gidx;
            for (std::size_t d = 0; d < 4; ++d)
                if (normed[d]) gidx.push_back(idx[d]);
            const auto g = static_cast<std::size_t>(ravel(gidx, gshape));
            double v = (x[static_cast<std::size_t>(k)] - mean) / std::sqrt(sq / static_cast<double>(n) + 1e-5);
            if (c.affine) v = v * gamma[g] + beta[g];
            want[static_cast<std::size_t>(k)] = static_cast<float>(v);
        }
        const std::string affine = c.affine ? "beta = " + floats(beta, gshape) + ", " : "";
        const std::string gammaArg = c.affine ? "gamma = " + floats(gamma, gshape) + ", " : "";
        const std::string body = "        tensor<fp32, [2, 3, 4, 5]> y = layer_norm(axes = " + ints(c.axes) + ", " + affine + "epsilon = fp32(" + hexFloat(1e-5f) + "), " +
                                 gammaArg + "x = x)[name = string(\"y\")];";
        const auto out = run({{"x", shape, x}}, body, {"y"});
        expectNear(valuesOf(out[0]), want, 1e-4f, shapeList(c.axes));
    }
    // gamma must have one value per normalised position.
    EXPECT_THROW(run({{"x", shape, x}}, "        tensor<fp32, [2, 3, 4, 5]> y = layer_norm(axes = " + ints({1}) + ", gamma = " + floats({1, 1}, {2}) +
                                            ", x = x)[name = string(\"y\")];", {"y"}),
                 ModelError);
}

} // namespace

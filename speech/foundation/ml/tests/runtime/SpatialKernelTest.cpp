// Transposed convolution, pooling, upsampling, GRU/RNN and index ops against
// reference loops written in the other direction (gathers where the kernel
// scatters) or by hand.
#include "RuntimeTestSupport.h"

#include <algorithm>
#include <limits>

using namespace rt_test;

namespace {

TEST(SpatialKernels, TransposedConvolutionMatchesAGatherFormReference) {
    struct Case {
        int64_t cin, cout, groups, d, k, stride, dil;
        std::string padType;
        int64_t padBefore, padAfter;
    };
    const Case cases[] = {{2, 3, 1, 5, 3, 2, 1, "valid", 0, 0}, {4, 4, 2, 6, 4, 2, 1, "custom", 1, 2}, {2, 2, 1, 4, 3, 1, 2, "valid", 0, 0},
                          {3, 2, 1, 5, 4, 3, 1, "custom", 0, 1}};
    std::mt19937 rng(31);
    for (const auto& c : cases) {
        const int64_t coutG = c.cout / c.groups, cinG = c.cin / c.groups;
        const auto x = randomVector(static_cast<std::size_t>(c.cin * c.d), rng), w = randomVector(static_cast<std::size_t>(c.cin * coutG * c.k), rng);
        const auto b = randomVector(static_cast<std::size_t>(c.cout), rng);
        const int64_t full = (c.d - 1) * c.stride + (c.k - 1) * c.dil + 1, out = full - c.padBefore - c.padAfter;
        std::vector<float> want(static_cast<std::size_t>(c.cout * out));
        for (int64_t co = 0; co < c.cout; ++co)
            for (int64_t o = 0; o < out; ++o) {
                double acc = b[static_cast<std::size_t>(co)];
                const int64_t g = co / coutG;
                for (int64_t ci = g * cinG; ci < (g + 1) * cinG; ++ci)
                    for (int64_t i = 0; i < c.d; ++i)
                        for (int64_t k = 0; k < c.k; ++k)
                            if (i * c.stride + k * c.dil == o + c.padBefore)
                                acc += static_cast<double>(x[static_cast<std::size_t>(ci * c.d + i)]) * w[static_cast<std::size_t>((ci * coutG + co % coutG) * c.k + k)];
                want[static_cast<std::size_t>(co * out + o)] = static_cast<float>(acc);
            }
        const std::string body = "        " + ttype("fp32", {1, c.cout, out}) + " y = conv_transpose(bias = " + floats(b, {c.cout}) + ", dilations = " + ints({c.dil}) +
                                 ", groups = int32(" + std::to_string(c.groups) + "), pad = " + ints({c.padBefore, c.padAfter}) + ", pad_type = string(\"" + c.padType +
                                 "\"), strides = " + ints({c.stride}) + ", weight = " + floats(w, {c.cin, coutG, c.k}) + ", x = x)[name = string(\"y\")];";
        const auto got = run({{"x", {1, c.cin, c.d}, x}}, body, {"y"});
        expectNear(valuesOf(got[0]), want, 1e-5f, "conv_transpose " + c.padType);
    }
}

TEST(SpatialKernels, PoolingWithPaddingAndCeilMode) {
    const std::vector<float> x = {1, -2, 3, 4, -5, 6, 7};
    const std::string body = R"(
        tensor<fp32, [1, 1, 3]> mx = max_pool(ceil_mode = bool(false), kernel_sizes = tensor<int32, [1]>([3]), pad = tensor<int32, [2]>([1, 1]), pad_type = string("custom"), strides = tensor<int32, [1]>([3]), x = x)[name = string("mx")];
        tensor<fp32, [1, 1, 3]> av = avg_pool(ceil_mode = bool(true), exclude_padding_from_average = bool(true), kernel_sizes = tensor<int32, [1]>([3]), pad = tensor<int32, [2]>([0, 0]), pad_type = string("valid"), strides = tensor<int32, [1]>([3]), x = x)[name = string("av")];
        tensor<fp32, [1, 1, 4]> ai = avg_pool(ceil_mode = bool(false), exclude_padding_from_average = bool(false), kernel_sizes = tensor<int32, [1]>([2]), pad = tensor<int32, [2]>([0, 0]), pad_type = string("same"), strides = tensor<int32, [1]>([2]), x = x)[name = string("ai")];
        tensor<fp32, [1, 1, 14]> up = upsample_nearest_neighbor(scale_factor_height = int32(1), scale_factor_width = int32(2), x = x)[name = string("up")];)";
    const auto out = run({{"x", {1, 1, 7}, x}}, body, {"mx", "av", "ai", "up"});
    // Windows [pad, 1, -2], [3, 4, -5], [6, 7, pad].
    EXPECT_EQ(valuesOf(out[0]), (std::vector<float>{1, 4, 7}));
    // Ceil mode keeps the partial window [7], averaged over its one element.
    EXPECT_EQ(valuesOf(out[1]), (std::vector<float>{2.0f / 3.0f, 5.0f / 3.0f, 7.0f}));
    // "same" padding adds one zero at the end; padding counts in the average here.
    EXPECT_EQ(valuesOf(out[2]), (std::vector<float>{-0.5f, 3.5f, 0.5f, 3.5f}));
    EXPECT_EQ(valuesOf(out[3]), (std::vector<float>{1, 1, -2, -2, 3, 3, 4, 4, -5, -5, 6, 6, 7, 7}));
}

float sig(float v) { return 1.0f / (1.0f + std::exp(-v)); }

TEST(SpatialKernels, GruInBothCandidateFormsAndRnn) {
    const int64_t S = 4, I = 3, H = 5;
    std::mt19937 rng(41);
    const auto x = randomVector(static_cast<std::size_t>(S * I), rng), h0 = randomVector(static_cast<std::size_t>(H), rng);
    const auto wih = randomVector(static_cast<std::size_t>(3 * H * I), rng), whh = randomVector(static_cast<std::size_t>(3 * H * H), rng);
    const auto bias = randomVector(static_cast<std::size_t>(3 * H), rng), ibias = randomVector(static_cast<std::size_t>(3 * H), rng);
    for (const bool resetAfter : {false, true}) {
        std::vector<float> h = h0, want;
        for (int64_t t = 0; t < S; ++t) {
            auto dot = [&](const std::vector<float>& m, int64_t row, const float* v, int64_t n) {
                double a = 0;
                for (int64_t k = 0; k < n; ++k) a += static_cast<double>(m[static_cast<std::size_t>(row * n + k)]) * v[k];
                return static_cast<float>(a);
            };
            std::vector<float> r(static_cast<std::size_t>(H)), z(r), n(r), rh(r);
            const float* xt = x.data() + t * I;
            const float ib = resetAfter ? 1.0f : 0.0f;
            for (int64_t j = 0; j < H; ++j) {
                r[static_cast<std::size_t>(j)] = sig(dot(wih, j, xt, I) + ib * ibias[static_cast<std::size_t>(j)] + dot(whh, j, h.data(), H) + bias[static_cast<std::size_t>(j)]);
                z[static_cast<std::size_t>(j)] = sig(dot(wih, 2 * H + j, xt, I) + ib * ibias[static_cast<std::size_t>(2 * H + j)] + dot(whh, 2 * H + j, h.data(), H) + bias[static_cast<std::size_t>(2 * H + j)]);
                rh[static_cast<std::size_t>(j)] = r[static_cast<std::size_t>(j)] * h[static_cast<std::size_t>(j)];
            }
            for (int64_t j = 0; j < H; ++j)
                n[static_cast<std::size_t>(j)] = resetAfter
                    ? std::tanh(dot(wih, H + j, xt, I) + ibias[static_cast<std::size_t>(H + j)] + r[static_cast<std::size_t>(j)] * (dot(whh, H + j, h.data(), H) + bias[static_cast<std::size_t>(H + j)]))
                    : std::tanh(dot(wih, H + j, xt, I) + dot(whh, H + j, rh.data(), H) + bias[static_cast<std::size_t>(H + j)]);
            for (int64_t j = 0; j < H; ++j) h[static_cast<std::size_t>(j)] = (1 - z[static_cast<std::size_t>(j)]) * n[static_cast<std::size_t>(j)] + z[static_cast<std::size_t>(j)] * h[static_cast<std::size_t>(j)];
            want.insert(want.end(), h.begin(), h.end());
        }
        std::string args = "activation = string(\"tanh\"), bias = " + floats(bias, {3 * H}) + ", direction = string(\"forward\"), initial_h = h0, ";
        if (resetAfter) args += "input_bias = " + floats(ibias, {3 * H}) + ", ";
        args += "output_sequence = bool(true), recurrent_activation = string(\"sigmoid\"), ";
        if (resetAfter) args += "reset_after = bool(true), ";
        args += "weight_hh = " + floats(whh, {3 * H, H}) + ", weight_ih = " + floats(wih, {3 * H, I}) + ", x = x";
        const std::string body = "        " + ttype("fp32", {S, 1, H}) + " seq, " + ttype("fp32", {1, H}) + " hn = gru(" + args + ")[name = string(\"g\")];";
        const auto out = run({{"h0", {1, H}, h0}, {"x", {S, 1, I}, x}}, body, {"seq", "hn"}, resetAfter ? "ios18" : "ios17");
        expectNear(valuesOf(out[0]), want, 1e-4f, resetAfter ? "gru reset after" : "gru");
        expectNear(valuesOf(out[1]), h, 1e-4f, "gru final");
    }
    // rnn, reverse: h = tanh(W x + R h + b), outputs in processing order.
    const auto rw = randomVector(static_cast<std::size_t>(H * I), rng), rr = randomVector(static_cast<std::size_t>(H * H), rng), rb = randomVector(static_cast<std::size_t>(H), rng);
    std::vector<float> h = h0, want;
    for (int64_t s = 0; s < S; ++s) {
        const int64_t t = S - 1 - s;
        std::vector<float> hn(static_cast<std::size_t>(H));
        for (int64_t j = 0; j < H; ++j) {
            double a = rb[static_cast<std::size_t>(j)];
            for (int64_t k = 0; k < I; ++k) a += static_cast<double>(rw[static_cast<std::size_t>(j * I + k)]) * x[static_cast<std::size_t>(t * I + k)];
            for (int64_t k = 0; k < H; ++k) a += static_cast<double>(rr[static_cast<std::size_t>(j * H + k)]) * h[static_cast<std::size_t>(k)];
            hn[static_cast<std::size_t>(j)] = static_cast<float>(std::tanh(a));
        }
        h = hn;
        want.insert(want.end(), h.begin(), h.end());
    }
    const std::string body = "        " + ttype("fp32", {S, 1, H}) + " seq, " + ttype("fp32", {1, H}) + " hn = rnn(activation = string(\"tanh\"), bias = " + floats(rb, {H}) +
                             ", direction = string(\"reverse\"), initial_h = h0, output_sequence = bool(true), weight_hh = " + floats(rr, {H, H}) + ", weight_ih = " + floats(rw, {H, I}) +
                             ", x = x)[name = string(\"r\")];";
    const auto out = run({{"h0", {1, H}, h0}, {"x", {S, 1, I}, x}}, body, {"seq", "hn"});
    expectNear(valuesOf(out[0]), want, 1e-4f, "rnn");
}

TEST(SpatialKernels, TopkOneHotGatherNdScatterPreluAndL2Norm) {
    const std::vector<float> x = {3, 1, 4, 1, 5, 9, 2, 6};
    const std::string body = R"(
        tensor<fp32, [2, 2]> v, tensor<int32, [2, 2]> i = topk(ascending = bool(false), axis = int32(-1), k = int32(2), x = x)[name = string("t")];
        tensor<int32, [2, 4]> s = argsort(ascending = bool(true), axis = int32(-1), x = x)[name = string("s")];
        tensor<fp32, [3, 4]> oh = one_hot(axis = int32(-1), indices = tensor<int32, [3]>([2, 0, 7]), off_value = fp32(0), on_value = fp32(5), one_hot_vector_size = int32(4))[name = string("o")];
        tensor<fp32, [2]> nd = gather_nd(batch_dims = int32(0), indices = tensor<int32, [2, 2]>([[1, 2], [0, -1]]), x = x)[name = string("n")];
        tensor<fp32, [2, 4]> sc = scatter(axis = int32(1), data = x, indices = tensor<int32, [2]>([3, 0]), mode = string("update"), updates = tensor<fp32, [2, 2]>([10, 20, 30, 40]))[name = string("c")];
        tensor<fp32, [2, 4]> sa = scatter_along_axis(axis = int32(1), data = x, indices = tensor<int32, [2, 1]>([[1], [1]]), mode = string("add"), updates = tensor<fp32, [2, 1]>([[100], [200]]))[name = string("a")];
        tensor<fp32, [1, 2, 4]> x3 = expand_dims(axes = tensor<int32, [1]>([0]), x = x)[name = string("x3")];
        tensor<fp32, [1, 2, 4]> sub = sub(x = x3, y = fp32(4))[name = string("sb")];
        tensor<fp32, [1, 2, 4]> pr = prelu(alpha = tensor<fp32, [2]>([0.5, 0.25]), x = sub)[name = string("p")];
        tensor<fp32, [1, 2, 4]> l2 = l2_norm(epsilon = fp32(0), x = x3)[name = string("l")];)";
    const auto out = run({{"x", {2, 4}, x}}, body, {"v", "i", "s", "oh", "nd", "sc", "sa", "pr", "l2"}, "ios16");
    EXPECT_EQ(valuesOf(out[0]), (std::vector<float>{4, 3, 9, 6}));
    EXPECT_EQ(valuesOf(out[1]), (std::vector<float>{2, 0, 1, 3}));
    EXPECT_EQ(valuesOf(out[2]), (std::vector<float>{1, 3, 0, 2, 2, 0, 3, 1}));
    EXPECT_EQ(valuesOf(out[3]), (std::vector<float>{0, 0, 5, 0, 5, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(valuesOf(out[4]), (std::vector<float>{2, 1}));
    EXPECT_EQ(valuesOf(out[5]), (std::vector<float>{20, 1, 4, 10, 40, 9, 2, 30}));
    EXPECT_EQ(valuesOf(out[6]), (std::vector<float>{3, 101, 4, 1, 5, 209, 2, 6}));
    EXPECT_EQ(valuesOf(out[7]), (std::vector<float>{-0.5f, -1.5f, 0, -1.5f, 1, 5, -0.5f, 2}));
    double norm = 0;
    for (float v : x) norm += v * v;
    std::vector<float> l2;
    for (float v : x) l2.push_back(static_cast<float>(v / std::sqrt(norm)));
    expectNear(valuesOf(out[8]), l2, 1e-6f, "l2_norm");
}

double combineRef(const std::string& mode, double a, double b, bool integral) {
    if (mode == "update") return b;
    if (mode == "add") return a + b;
    if (mode == "sub") return a - b;
    if (mode == "mul") return a * b;
    if (mode == "div") return integral ? std::trunc(a / b) : a / b;
    return mode == "max" ? std::max(a, b) : std::min(a, b);
}

struct ScatterCase {
    std::string op; // scatter or scatter_along_axis
    std::vector<int64_t> data, upd; // shapes; along-axis indices share the updates' shape
    int64_t axis;
    std::vector<int64_t> indices;
    std::string opset;
};

std::string scatterBody(const ScatterCase& c, const std::string& mode, const std::string& dtype) {
    return "        " + ttype(dtype, c.data) + " y = " + c.op + "(axis = int32(" + std::to_string(c.axis) + "), data = d, indices = i, mode = string(\"" +
           mode + "\"), updates = u)[name = string(\"y\")];";
}

std::vector<int64_t> indexShape(const ScatterCase& c) {
    return c.op == "scatter" ? std::vector<int64_t>{static_cast<int64_t>(c.indices.size())} : c.upd;
}

// Reference: walk the updates in order; the target is the update's own
// coordinate with the axis coordinate taken from the indices.
TEST(SpatialKernels, ScatterAndScatterAlongAxisMatchAReferenceLoopInEveryMode) {
    const ScatterCase cases[] = {
        {"scatter", {4, 3}, {2, 3}, 0, {3, 1}, "ios17"},
        {"scatter", {2, 5, 2}, {2, 3, 2}, 1, {4, 0, 4}, "ios17"},        // repeated index: applied in order
        {"scatter", {2, 5, 2}, {2, 2, 2}, -2, {-1, -5}, "ios16"},        // negative axis and indices count from the end
        {"scatter", {3, 2}, {3, 0}, 1, {}, "ios17"},                      // no updates
        {"scatter_along_axis", {3, 4}, {3, 2}, 1, {3, 0, 1, 1, 2, 3}, "ios17"},
        {"scatter_along_axis", {3, 2, 2}, {2, 2, 2}, 0, {2, 0, 1, 2, 0, 0, 1, 1}, "ios17"},
        {"scatter_along_axis", {2, 3}, {2, 2}, -1, {-3, 2, -1, 0}, "ios15"},
    };
    std::mt19937 rng(53);
    for (const auto& c : cases)
        for (const std::string mode : {"update", "add", "sub", "mul", "div", "max", "min"})
            for (const bool integral : {false, true}) {
                const std::string dtype = integral ? "int32" : "fp32";
                auto data = randomVector(static_cast<std::size_t>(countOf(c.data)), rng, -9.0f, 9.0f);
                auto upd = randomVector(static_cast<std::size_t>(countOf(c.upd)), rng, 1.0f, 4.0f);
                if (integral) {
                    for (auto& v : data) v = std::round(v);
                    for (auto& v : upd) v = std::round(v);
                }
                std::vector<float> want = data;
                const auto a = static_cast<std::size_t>(c.axis < 0 ? c.axis + static_cast<int64_t>(c.data.size()) : c.axis);
                for (int64_t u = 0; u < countOf(c.upd); ++u) {
                    auto idx = unravel(u, c.upd);
                    int64_t index = c.indices[static_cast<std::size_t>(c.op == "scatter" ? idx[a] : u)];
                    if (index < 0) index += c.data[a];
                    idx[a] = index;
                    float& target = want[static_cast<std::size_t>(ravel(idx, c.data))];
                    target = static_cast<float>(combineRef(mode, target, upd[static_cast<std::size_t>(u)], integral));
                }
                const std::vector<float> ind(c.indices.begin(), c.indices.end());
                const auto out = run({{"d", c.data, data, dtype}, {"i", indexShape(c), ind, "int32"}, {"u", c.upd, upd, dtype}}, scatterBody(c, mode, dtype), {"y"},
                                     c.opset);
                expectNear(valuesOf(out[0]), want, 1e-6f, c.op + " " + mode + " " + dtype + " " + shapeList(c.data));
            }
}

TEST(SpatialKernels, ScatterRefusesIndicesOutsideTheAxisBadShapesAndIntegerDivisionByZero) {
    struct Case {
        ScatterCase scatter;
        std::string mode, dtype;
        std::vector<float> upd; // empty: ones
    };
    const Case cases[] = {
        {{"scatter", {3, 2}, {1, 2}, 0, {3}, "ios16"}, "add", "fp32", {}},                     // past the end
        {{"scatter", {3, 2}, {1, 2}, 0, {-4}, "ios16"}, "add", "fp32", {}},                    // before the start
        {{"scatter", {3, 2}, {1, 2}, 0, {-1}, "ios17"}, "add", "fp32", {}},                    // negative from ios17
        {{"scatter_along_axis", {2, 3}, {2, 1}, 1, {0, -1}, "ios18"}, "add", "fp32", {}},      // negative from ios17
        {{"scatter_along_axis", {2, 3}, {2, 1}, 1, {0, 3}, "ios15"}, "update", "fp32", {}},    // past the end
        {{"scatter", {3, 2}, {2, 2}, 0, {0}, "ios17"}, "add", "fp32", {}},                     // updates longer than the indices
        {{"scatter", {3, 2}, {1, 3}, 0, {0}, "ios17"}, "add", "fp32", {}},                     // updates wider than the data
        {{"scatter_along_axis", {2, 3}, {3, 1}, 1, {0, 0, 0}, "ios17"}, "add", "fp32", {}},    // more rows than the data
        {{"scatter", {3, 2}, {1, 2}, 2, {0}, "ios17"}, "add", "fp32", {}},                     // axis past the rank
        {{"scatter", {3, 2}, {1, 2}, 0, {0}, "ios17"}, "avg", "fp32", {}},                     // unknown mode
        {{"scatter", {3, 2}, {1, 2}, 0, {1}, "ios17"}, "div", "int32", {2, 0}},                // integer division by zero
        {{"scatter_along_axis", {2, 3}, {2, 1}, 1, {0, 2}, "ios17"}, "div", "int32", {1, 0}},  // integer division by zero
    };
    for (const auto& c : cases) {
        const auto& s = c.scatter;
        const std::vector<float> upd = c.upd.empty() ? std::vector<float>(static_cast<std::size_t>(countOf(s.upd)), 1.0f) : c.upd;
        const std::vector<float> ind(s.indices.begin(), s.indices.end());
        EXPECT_THROW(run({{"d", s.data, std::vector<float>(static_cast<std::size_t>(countOf(s.data)), 6.0f), c.dtype}, {"i", indexShape(s), ind, "int32"}, {"u", s.upd, upd, c.dtype}},
                         scatterBody(s, c.mode, c.dtype), {"y"}, s.opset),
                     ModelError)
            << s.op << " " << c.mode << " " << shapeList(s.upd) << " " << s.opset;
    }
    // Floating-point division by zero follows IEEE arithmetic, as the n-d scatter does.
    const ScatterCase s = {"scatter", {2, 2}, {1, 2}, 0, {1}, "ios17"};
    const auto out = run({{"d", {2, 2}, {1, 2, 3, -4}}, {"i", {1}, {1}, "int32"}, {"u", {1, 2}, {0, 0}}}, scatterBody(s, "div", "fp32"), {"y"});
    const auto y = valuesOf(out[0]);
    EXPECT_EQ(y[0], 1.0f);
    EXPECT_EQ(y[2], std::numeric_limits<float>::infinity());
    EXPECT_EQ(y[3], -std::numeric_limits<float>::infinity());
}

TEST(SpatialKernels, LocalResponseNormSumsSquaresOverNeighbouringChannels) {
    struct Case {
        std::vector<int64_t> shape;
        int64_t size;
        std::string params; // empty: the defaults alpha 1e-4, beta 0.75, k 1
        double alpha, beta, k;
    };
    const Case cases[] = {
        {{2, 5, 3}, 3, "alpha = fp32(0.5), beta = fp32(0.75), k = fp32(2), ", 0.5, 0.75, 2},
        {{1, 6, 2, 3}, 4, "alpha = fp32(0.25), beta = fp32(1.5), k = fp32(1), ", 0.25, 1.5, 1}, // even window: two before, one after
        {{1, 3, 4}, 7, "alpha = fp32(1), beta = fp32(0.5), k = fp32(0.5), ", 1, 0.5, 0.5},       // window wider than the channels
        {{2, 4, 2}, 1, "alpha = fp32(0.75), beta = fp32(0.75), k = fp32(1), ", 0.75, 0.75, 1},
        {{1, 4, 5}, 3, "", 1e-4, 0.75, 1},
    };
    std::mt19937 rng(61);
    for (const auto& c : cases) {
        const auto x = randomVector(static_cast<std::size_t>(countOf(c.shape)), rng, -3.0f, 3.0f);
        const int64_t N = c.shape[0], C = c.shape[1], S = countOf(c.shape) / (N * C);
        std::vector<float> want(x.size());
        for (int64_t n = 0; n < N; ++n)
            for (int64_t ch = 0; ch < C; ++ch)
                for (int64_t sp = 0; sp < S; ++sp) {
                    double sum = 0;
                    for (int64_t w = ch - c.size / 2; w <= ch + (c.size - 1) / 2; ++w)
                        if (w >= 0 && w < C) sum += std::pow(static_cast<double>(x[static_cast<std::size_t>((n * C + w) * S + sp)]), 2);
                    const auto at = static_cast<std::size_t>((n * C + ch) * S + sp);
                    want[at] = static_cast<float>(x[at] / std::pow(c.k + c.alpha / static_cast<double>(c.size) * sum, c.beta));
                }
        const std::string body = "        " + ttype("fp32", c.shape) + " y = local_response_norm(" + c.params + "size = int32(" + std::to_string(c.size) +
                                 "), x = x)[name = string(\"y\")];";
        expectNear(valuesOf(run({{"x", c.shape, x}}, body, {"y"})[0]), want, 1e-5f, "size " + std::to_string(c.size) + " " + shapeList(c.shape));
    }
    EXPECT_THROW(run({{"x", {1, 3, 2}, std::vector<float>(6, 1.0f)}}, "        tensor<fp32, [1, 3, 2]> y = local_response_norm(size = int32(0), x = x)[name = string(\"y\")];", {"y"}),
                 ModelError);
}

TEST(SpatialKernels, SoftplusParametricScalesEachChannelAndStaysFiniteForLargeInputs) {
    const std::vector<int64_t> shapes[] = {{2, 3, 4}, {1, 2, 2, 3}};
    std::mt19937 rng(67);
    for (const auto& shape : shapes) {
        const int64_t N = shape[0], C = shape[1], S = countOf(shape) / (N * C);
        auto x = randomVector(static_cast<std::size_t>(countOf(shape)), rng, -4.0f, 4.0f);
        x[0] = 60.0f; // e^(beta·x) overflows fp32 for the larger betas
        x[1] = -60.0f;
        const auto alpha = randomVector(static_cast<std::size_t>(C), rng, 0.5f, 2.0f), beta = randomVector(static_cast<std::size_t>(C), rng, 0.5f, 3.0f);
        std::vector<float> want(x.size());
        for (std::size_t k = 0; k < x.size(); ++k) {
            const auto ch = static_cast<std::size_t>((static_cast<int64_t>(k) / S) % C);
            const double z = static_cast<double>(beta[ch]) * x[k];
            want[k] = static_cast<float>(alpha[ch] * (z > 30 ? z : std::log1p(std::exp(z))));
        }
        const std::string body = "        " + ttype("fp32", shape) + " y = softplus_parametric(alpha = " + floats(alpha, {C}) + ", beta = " + floats(beta, {C}) +
                                 ", x = x)[name = string(\"y\")];";
        expectNear(valuesOf(run({{"x", shape, x}}, body, {"y"})[0]), want, 1e-5f, shapeList(shape));
    }
    EXPECT_THROW(run({{"x", {1, 3, 2}, std::vector<float>(6, 1.0f)}},
                     "        tensor<fp32, [1, 3, 2]> y = softplus_parametric(alpha = " + floats({1, 1}, {2}) + ", beta = " + floats({1, 1, 1}, {3}) +
                         ", x = x)[name = string(\"y\")];",
                     {"y"}),
                 ModelError);
}

TEST(SpatialKernels, NearestNeighbourResizeAndUpsampleReadTheFlooredSourcePosition) {
    struct Case {
        std::vector<int64_t> shape;
        int64_t oh, ow;    // resize targets; 0: upsample by the scales
        float sh, sw;
    };
    const Case cases[] = {
        {{1, 2, 3}, 5, 7, 0, 0},     // enlarge by fractional factors
        {{2, 1, 6, 4}, 4, 3, 0, 0},  // shrink
        {{1, 3, 3}, 3, 3, 0, 0},     // unchanged
        {{1, 4, 1}, 2, 3, 0, 0},     // a single column spread
        {{1, 2, 3}, 0, 0, 1.5f, 2.5f},
        {{1, 1, 4, 5}, 0, 0, 0.5f, 1.0f},
    };
    std::mt19937 rng(71);
    for (const auto& c : cases) {
        const auto x = randomVector(static_cast<std::size_t>(countOf(c.shape)), rng);
        const std::size_t r = c.shape.size();
        const int64_t H = c.shape[r - 2], W = c.shape[r - 1];
        const bool resize = c.oh > 0;
        const int64_t OH = resize ? c.oh : static_cast<int64_t>(std::floor(static_cast<double>(H) * c.sh));
        const int64_t OW = resize ? c.ow : static_cast<int64_t>(std::floor(static_cast<double>(W) * c.sw));
        auto outShape = c.shape;
        outShape[r - 2] = OH;
        outShape[r - 1] = OW;
        std::vector<float> want;
        for (int64_t p = 0; p < countOf(c.shape) / (H * W); ++p)
            for (int64_t i = 0; i < OH; ++i)
                for (int64_t j = 0; j < OW; ++j) {
                    const int64_t si = resize ? i * H / OH : std::min<int64_t>(H - 1, static_cast<int64_t>(std::floor(static_cast<double>(i) / c.sh)));
                    const int64_t sj = resize ? j * W / OW : std::min<int64_t>(W - 1, static_cast<int64_t>(std::floor(static_cast<double>(j) / c.sw)));
                    want.push_back(x[static_cast<std::size_t>((p * H + si) * W + sj)]);
                }
        const std::string args = resize ? "target_size_height = int32(" + std::to_string(c.oh) + "), target_size_width = int32(" + std::to_string(c.ow) + ")"
                                        : "scale_factor_height = fp32(" + hexFloat(c.sh) + "), scale_factor_width = fp32(" + hexFloat(c.sw) + ")";
        const std::string body = "        " + ttype("fp32", outShape) + " y = " + (resize ? "resize_nearest_neighbor" : "upsample_nearest_neighbor") + "(" + args +
                                 ", x = x)[name = string(\"y\")];";
        const auto out = run({{"x", c.shape, x}}, body, {"y"});
        EXPECT_EQ(out[0].shape(), outShape) << shapeList(c.shape);
        EXPECT_EQ(valuesOf(out[0]), want) << shapeList(c.shape) << " to " << shapeList(outShape);
    }
    const std::pair<std::vector<int64_t>, std::string> refused[] = {
        {{1, 2, 3}, "target_size_height = int32(0), target_size_width = int32(2)"},
        {{2, 3}, "target_size_height = int32(4), target_size_width = int32(2)"}, // rank 2
        {{1, 0, 3}, "target_size_height = int32(4), target_size_width = int32(2)"}, // nothing to read from
    };
    for (const auto& [shape, args] : refused)
        EXPECT_THROW(run({{"x", shape, std::vector<float>(static_cast<std::size_t>(countOf(shape)), 1.0f)}},
                         "        tensor<fp32, [?, ?, ?]> y = resize_nearest_neighbor(" + args + ", x = x)[name = string(\"y\")];", {"y"}),
                     ModelError)
            << args;
}

} // namespace

// Element-wise ops, activations, normalisations and reductions against plain
// reference loops.
#include "RuntimeTestSupport.h"

#include <limits>

using namespace rt_test;

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(ElementwiseKernels, BinaryOpsBroadcastLikeNumPyAndPassNaNThrough) {
    struct Case {
        const char* op;
        float (*ref)(float, float);
    };
    const Case cases[] = {
        {"add", [](float a, float b) { return a + b; }},
        {"sub", [](float a, float b) { return a - b; }},
        {"mul", [](float a, float b) { return a * b; }},
        {"real_div", [](float a, float b) { return a / b; }},
        {"maximum", [](float a, float b) { return std::isnan(a) || std::isnan(b) ? kNaN : std::max(a, b); }},
        {"minimum", [](float a, float b) { return std::isnan(a) || std::isnan(b) ? kNaN : std::min(a, b); }},
        {"pow", [](float a, float b) { return std::pow(std::fabs(a) + 0.5f, b); }},
        {"floor_div", [](float a, float b) { return std::floor(a / b); }},
        {"mod", [](float a, float b) { return a - std::floor(a / b) * b; }},
    };
    const std::vector<int64_t> xs = {2, 1, 4}, ys = {3, 1};
    std::mt19937 rng(1);
    auto x = randomVector(8, rng, -2, 2);
    auto y = randomVector(3, rng, 0.5f, 2);
    x[5] = kNaN;
    for (const auto& c : cases) {
        auto xin = x;
        if (std::string(c.op) == "pow")
            for (auto& v : xin) v = std::fabs(v) + 0.5f;
        std::vector<float> want;
        for (int64_t a = 0; a < 2; ++a)
            for (int64_t b = 0; b < 3; ++b)
                for (int64_t k = 0; k < 4; ++k) {
                    const float xv = xin[static_cast<std::size_t>(a * 4 + k)], yv = y[static_cast<std::size_t>(b)];
                    want.push_back(std::string(c.op) == "pow" ? std::pow(xv, yv) : c.ref(xv, yv));
                }
        const auto out = run({{"x", xs, xin}, {"y", ys, y}}, std::string("        tensor<fp32, [2, 3, 4]> z = ") + c.op + "(x = x, y = y)[name = string(\"z\")];", {"z"});
        EXPECT_EQ(out[0].shape(), (std::vector<int64_t>{2, 3, 4}));
        expectNear(valuesOf(out[0]), want, 1e-5f, c.op);
    }
}

TEST(ElementwiseKernels, ComparisonsSelectAndIntegerArithmetic) {
    const std::string body = R"(
        tensor<bool, [2, 3]> gt = greater(x = x, y = y)[name = string("g")];
        tensor<bool, [2, 3]> le = less_equal(x = x, y = y)[name = string("l")];
        tensor<bool, [2, 3]> nt = logical_not(x = gt)[name = string("n")];
        tensor<fp32, [2, 3]> s = select(a = x, b = y, cond = gt)[name = string("s")];
        tensor<int32, [2, 3]> xi = cast(dtype = string("int32"), x = x)[name = string("c")];
        tensor<int32, [2, 3]> m = mod(x = xi, y = int32(-3))[name = string("m")];
        tensor<int32, [2, 3]> fd = floor_div(x = xi, y = int32(2))[name = string("f")];)";
    const std::vector<float> x = {-7.5f, 2.0f, 5.9f, 0.0f, -1.2f, 8.0f}, y = {1.0f, 2.0f, -3.0f};
    const auto out = run({{"x", {2, 3}, x}, {"y", {3}, y}}, body, {"gt", "le", "nt", "s", "xi", "m", "fd"});
    EXPECT_EQ(valuesOf(out[0]), (std::vector<float>{0, 0, 1, 0, 0, 1}));
    EXPECT_EQ(valuesOf(out[1]), (std::vector<float>{1, 1, 0, 1, 1, 0}));
    EXPECT_EQ(valuesOf(out[2]), (std::vector<float>{1, 1, 0, 1, 1, 0}));
    EXPECT_EQ(valuesOf(out[3]), (std::vector<float>{1.0f, 2.0f, 5.9f, 1.0f, 2.0f, 8.0f}));
    EXPECT_EQ(out[4].dataType(), MultiArrayDataType::Int32);
    EXPECT_EQ(valuesOf(out[4]), (std::vector<float>{-7, 2, 5, 0, -1, 8})); // truncation toward zero
    EXPECT_EQ(valuesOf(out[5]), (std::vector<float>{-1, -1, -1, 0, -1, -1})); // sign follows the divisor
    EXPECT_EQ(valuesOf(out[6]), (std::vector<float>{-4, 1, 2, 0, -1, 4}));
}

TEST(ElementwiseKernels, ActivationsAndUnaryOpsMatchTheirFormulas) {
    struct Case {
        std::string call;
        double (*ref)(double);
    };
    const std::vector<Case> cases = {
        {"relu(x = x)", [](double v) { return v < 0 ? 0.0 : v; }},
        {"relu6(x = x)", [](double v) { return std::min(std::max(v, 0.0), 6.0); }},
        {"sigmoid(x = x)", [](double v) { return 1 / (1 + std::exp(-v)); }},
        {"tanh(x = x)", [](double v) { return std::tanh(v); }},
        {"silu(x = x)", [](double v) { return v / (1 + std::exp(-v)); }},
        {"gelu(mode = string(\"EXACT\"), x = x)", [](double v) { return 0.5 * v * (1 + std::erf(v / std::sqrt(2.0))); }},
        {"gelu(mode = string(\"TANH_APPROXIMATION\"), x = x)", [](double v) { return 0.5 * v * (1 + std::tanh(std::sqrt(2 / M_PI) * (v + 0.044715 * v * v * v))); }},
        {"softplus(x = x)", [](double v) { return std::log1p(std::exp(v)); }},
        {"elu(alpha = fp32(0.5), x = x)", [](double v) { return v > 0 ? v : 0.5 * (std::exp(v) - 1); }},
        {"leaky_relu(alpha = fp32(0.1), x = x)", [](double v) { return v >= 0 ? v : 0.1 * v; }},
        {"clip(alpha = fp32(-1), beta = fp32(2), x = x)", [](double v) { return std::min(std::max(v, -1.0), 2.0); }},
        {"exp(x = x)", [](double v) { return std::exp(v); }},
        {"log(epsilon = fp32(4), x = x)", [](double v) { return std::log(v + 4); }},
        {"rsqrt(epsilon = fp32(4), x = x)", [](double v) { return 1 / std::sqrt(v + 4); }},
        {"inverse(epsilon = fp32(0.0001), x = x)", [](double v) { return 1 / (v + 0.0001); }},
        {"sqrt(x = x)", [](double v) { return std::sqrt(v); }},
        {"abs(x = x)", [](double v) { return std::fabs(v); }},
        {"square(x = x)", [](double v) { return v * v; }},
        {"round(x = x)", [](double v) { return std::nearbyint(v); }},
        {"floor(x = x)", [](double v) { return std::floor(v); }},
        {"erf(x = x)", [](double v) { return std::erf(v); }},
        {"sign(x = x)", [](double v) { return v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0; }},
    };
    std::vector<float> x = {-3.0f, -0.5f, 0.0f, 0.5f, 2.5f, 7.0f, kNaN, 1.5f};
    for (const auto& c : cases) {
        std::vector<float> want;
        for (float v : x) want.push_back(static_cast<float>(c.ref(v)));
        const auto out = run({{"x", {8}, x}}, "        tensor<fp32, [8]> y = " + c.call + "[name = string(\"y\")];", {"y"});
        auto got = valuesOf(out[0]);
        EXPECT_TRUE(std::isnan(got[6])) << c.call << " must pass NaN through";
        want[6] = got[6] = 0;
        if (c.call.rfind("sqrt", 0) == 0)
            for (std::size_t k = 0; k < 3; ++k) want[k] = got[k] = 0; // negative arguments
        expectNear(got, want, 1e-5f, c.call);
    }
}

TEST(ElementwiseKernels, SoftmaxLayerNormAndBatchNormMatchReferences) {
    std::mt19937 rng(21);
    const auto x = randomVector(24, rng, -3, 3);
    const auto gamma = randomVector(4, rng), beta = randomVector(4, rng);
    const auto mean = randomVector(3, rng), var = randomVector(3, rng, 0.5f, 2.0f);
    // softmax over axis 1 of [2, 3, 4]
    std::vector<float> soft(24), ln(24), bn(24);
    for (int a = 0; a < 2; ++a)
        for (int c = 0; c < 4; ++c) {
            double m = -1e30, s = 0;
            for (int b = 0; b < 3; ++b) m = std::max<double>(m, x[static_cast<std::size_t>(a * 12 + b * 4 + c)]);
            for (int b = 0; b < 3; ++b) s += std::exp(x[static_cast<std::size_t>(a * 12 + b * 4 + c)] - m);
            for (int b = 0; b < 3; ++b) soft[static_cast<std::size_t>(a * 12 + b * 4 + c)] = static_cast<float>(std::exp(x[static_cast<std::size_t>(a * 12 + b * 4 + c)] - m) / s);
        }
    for (int r = 0; r < 6; ++r) {
        double m = 0, v = 0;
        for (int k = 0; k < 4; ++k) m += x[static_cast<std::size_t>(r * 4 + k)];
        m /= 4;
        for (int k = 0; k < 4; ++k) v += (x[static_cast<std::size_t>(r * 4 + k)] - m) * (x[static_cast<std::size_t>(r * 4 + k)] - m);
        v /= 4;
        for (int k = 0; k < 4; ++k)
            ln[static_cast<std::size_t>(r * 4 + k)] = static_cast<float>((x[static_cast<std::size_t>(r * 4 + k)] - m) / std::sqrt(v + 1e-5) * gamma[static_cast<std::size_t>(k)] + beta[static_cast<std::size_t>(k)]);
    }
    for (int k = 0; k < 24; ++k) {
        const int c = (k / 4) % 3;
        bn[static_cast<std::size_t>(k)] = static_cast<float>((x[static_cast<std::size_t>(k)] - mean[static_cast<std::size_t>(c)]) / std::sqrt(var[static_cast<std::size_t>(c)] + 1e-3));
    }
    const std::string body = "        tensor<fp32, [2, 3, 4]> s = softmax(axis = int32(1), x = x)[name = string(\"s\")];\n"
                             "        tensor<fp32, [2, 3, 4]> l = layer_norm(axes = " + ints({-1}) + ", beta = " + floats(beta, {4}) + ", epsilon = fp32(0x1.4f8b58p-17), gamma = " + floats(gamma, {4}) + ", x = x)[name = string(\"l\")];\n"
                             "        tensor<fp32, [2, 3, 4]> b = batch_norm(epsilon = fp32(0.001), mean = " + floats(mean, {3}) + ", variance = " + floats(var, {3}) + ", x = x)[name = string(\"b\")];";
    const auto out = run({{"x", {2, 3, 4}, x}}, body, {"s", "l", "b"});
    expectNear(valuesOf(out[0]), soft, 1e-5f, "softmax");
    expectNear(valuesOf(out[1]), ln, 1e-4f, "layer_norm");
    expectNear(valuesOf(out[2]), bn, 1e-4f, "batch_norm");
}

TEST(ElementwiseKernels, ReductionsOverAxesWithAndWithoutKeptDimensions) {
    std::mt19937 rng(2);
    const auto x = randomVector(24, rng, 0.1f, 2.0f);
    // Over axes 0 and 2 of [2, 3, 4] -> [3].
    std::vector<float> sum(3), mx(3, -1e9f), lse(3);
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 3; ++b)
            for (int c = 0; c < 4; ++c) {
                const float v = x[static_cast<std::size_t>(a * 12 + b * 4 + c)];
                sum[static_cast<std::size_t>(b)] += v;
                mx[static_cast<std::size_t>(b)] = std::max(mx[static_cast<std::size_t>(b)], v);
                lse[static_cast<std::size_t>(b)] += std::exp(v);
            }
    std::vector<float> mean(3), l2(3, 0);
    for (int b = 0; b < 3; ++b) {
        mean[static_cast<std::size_t>(b)] = sum[static_cast<std::size_t>(b)] / 8;
        lse[static_cast<std::size_t>(b)] = std::log(lse[static_cast<std::size_t>(b)]);
    }
    // argmax along the last axis of [2, 3, 4] -> [2, 3]
    std::vector<float> arg;
    for (int r = 0; r < 6; ++r) arg.push_back(static_cast<float>(std::max_element(x.begin() + r * 4, x.begin() + r * 4 + 4) - (x.begin() + r * 4)));
    const std::string ax = ints({0, -1});
    const std::string body = "        tensor<fp32, [3]> s = reduce_sum(axes = " + ax + ", keep_dims = bool(false), x = x)[name = string(\"s\")];\n"
                             "        tensor<fp32, [1, 3, 1]> m = reduce_mean(axes = " + ax + ", keep_dims = bool(true), x = x)[name = string(\"m\")];\n"
                             "        tensor<fp32, [3]> mx = reduce_max(axes = " + ax + ", keep_dims = bool(false), x = x)[name = string(\"x\")];\n"
                             "        tensor<fp32, [3]> l = reduce_log_sum_exp(axes = " + ax + ", keep_dims = bool(false), x = x)[name = string(\"l\")];\n"
                             "        fp32 all = reduce_sum(keep_dims = bool(false), x = x)[name = string(\"a\")];\n"
                             "        tensor<int32, [2, 3]> am = reduce_argmax(axis = int32(-1), keep_dims = bool(false), x = x)[name = string(\"am\")];";
    const auto out = run({{"x", {2, 3, 4}, x}}, body, {"s", "m", "mx", "l", "all", "am"});
    expectNear(valuesOf(out[0]), sum, 1e-5f, "sum");
    EXPECT_EQ(out[1].shape(), (std::vector<int64_t>{1, 3, 1}));
    expectNear(valuesOf(out[1]), mean, 1e-5f, "mean");
    expectNear(valuesOf(out[2]), mx, 1e-6f, "max");
    expectNear(valuesOf(out[3]), lse, 1e-5f, "log_sum_exp");
    expectNear(valuesOf(out[4]), {sum[0] + sum[1] + sum[2]}, 1e-5f, "all axes");
    EXPECT_EQ(valuesOf(out[5]), arg);
}

} // namespace

// The vector bodies of sigmoid and silu against the plain formula, over the
// whole float range: random values, the clamp and overflow edges of the
// vector exponential, infinities and NaN, in a length that leaves a tail for
// the plain loop.
#include "RuntimeTestSupport.h"

#include <limits>

using namespace rt_test;

namespace {

TEST(VectorActivations, SigmoidAndSiluMatchThePlainFormulaAcrossTheFloatRange) {
    const float inf = std::numeric_limits<float>::infinity();
    std::mt19937 rng(7);
    auto x = randomVector(1000, rng, -30.0f, 30.0f);
    const auto wide = randomVector(200, rng, -120.0f, 120.0f);
    x.insert(x.end(), wide.begin(), wide.end());
    for (float v : {0.0f, -0.0f, 1e-30f, -1e-30f, 87.2f, -87.2f, 87.4f, -87.4f, 88.2f, -88.2f, 88.5f, -88.5f, 88.8f, -88.8f, 100.0f, -100.0f,
                    inf, -inf, std::numeric_limits<float>::quiet_NaN(), 3.0e38f, -3.0e38f})
        x.push_back(v);
    x.push_back(0.25f); // 1,222 values: the last six go through the plain loop
    const int64_t n = static_cast<int64_t>(x.size());
    const std::string shape = "[" + std::to_string(n) + "]";
    const auto out = run({{"x", {n}, x}},
                         "        tensor<fp32, " + shape + "> s = sigmoid(x = x)[name = string(\"s\")];\n" +
                             "        tensor<fp32, " + shape + "> u = silu(x = x)[name = string(\"u\")];",
                         {"s", "u"});
    std::vector<float> wantSigmoid, wantSilu;
    for (float v : x) {
        const float s = 1.0f / (1.0f + std::exp(-v));
        wantSigmoid.push_back(s);
        wantSilu.push_back(v * s);
    }
    auto sigmoid = valuesOf(out[0]);
    auto silu = valuesOf(out[1]);
    // Infinities land where the plain loop puts them, not merely near.
    for (std::size_t k = 0; k < x.size(); ++k) {
        if (std::isinf(wantSilu[k])) {
            EXPECT_EQ(silu[k], wantSilu[k]) << "silu(" << x[k] << ")";
            silu[k] = wantSilu[k] = 0;
        }
    }
    expectNear(sigmoid, wantSigmoid, 3e-7f, "sigmoid");
    expectNear(silu, wantSilu, 3e-7f, "silu");
}

} // namespace

// The light kernels' shortcuts against plain reference loops: binary ops whose
// operands need no broadcast walk (equal shapes, a scalar, a vector along the
// last axis), softmax and layer_norm over contiguous rows, relu and silu,
// transposes that reduce to run copies or matrix turns, and large copies.
// Sizes leave partial vectors at row ends, and the large cases are big
// enough to be split over the worker pool.
#include "RuntimeTestSupport.h"

#include <limits>

using namespace rt_test;

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

std::string call(const std::string& out, const std::vector<int64_t>& shape, const std::string& rhs, const std::string& type = "fp32") {
    return "        " + ttype(type, shape) + " " + out + " = " + rhs + "[name = string(\"" + out + "\")];\n";
}

// NumPy broadcasting by index arithmetic, the definition the kernels must match.
std::vector<float> broadcastRef(const std::vector<int64_t>& xs, const std::vector<float>& x, const std::vector<int64_t>& ys, const std::vector<float>& y,
                                const std::vector<int64_t>& out, float (*fn)(float, float)) {
    const std::size_t r = out.size();
    auto offset = [&](const std::vector<int64_t>& s, const std::vector<int64_t>& idx) {
        int64_t off = 0;
        for (std::size_t k = r - s.size(); k < r; ++k) {
            const int64_t d = s[k - (r - s.size())];
            off = off * d + (d == 1 ? 0 : idx[k]);
        }
        return off;
    };
    std::vector<float> z;
    std::vector<int64_t> idx(r, 0);
    for (int64_t o = 0; o < countOf(out); ++o) {
        z.push_back(fn(x[static_cast<std::size_t>(offset(xs, idx))], y[static_cast<std::size_t>(offset(ys, idx))]));
        for (std::size_t k = r; k-- > 0;) {
            if (++idx[k] < out[k]) break;
            idx[k] = 0;
        }
    }
    return z;
}

TEST(KernelFastPaths, BinaryOpsOnEqualShapesScalarsAndRowVectorsMatchTheBroadcastDefinition) {
    struct Op {
        const char* name;
        float (*ref)(float, float);
    };
    const Op ops[] = {
        {"sub", [](float a, float b) { return a - b; }},
        {"real_div", [](float a, float b) { return a / b; }},
        {"maximum", [](float a, float b) { return std::isnan(a) || std::isnan(b) ? kNaN : std::max(a, b); }},
    };
    struct Layout {
        std::vector<int64_t> x, y, out;
    };
    const Layout layouts[] = {
        {{3, 37}, {3, 37}, {3, 37}},            // equal shapes
        {{3, 37}, {1}, {3, 37}},                // one-element y
        {{1, 1}, {2, 5, 3}, {2, 5, 3}},         // one-element x of lower rank
        {{1, 1, 1}, {4}, {1, 1, 4}},            // one-element x of higher rank: the result takes its rank
        {{4, 3, 37}, {37}, {4, 3, 37}},         // row vector y
        {{1, 37}, {5, 37}, {5, 37}},            // row vector x
        {{3, 3}, {3, 1}, {3, 3}},               // a column is not a row
        {{5, 1}, {1, 5}, {5, 5}},               // both broadcast
        {{300, 1100}, {300, 1100}, {300, 1100}}, // split over the pool
        {{300, 1100}, {1100}, {300, 1100}},
        {{300, 1100}, {1}, {300, 1100}},
    };
    std::mt19937 rng(3);
    for (const auto& l : layouts) {
        auto x = randomVector(static_cast<std::size_t>(countOf(l.x)), rng, -2, 2);
        auto y = randomVector(static_cast<std::size_t>(countOf(l.y)), rng, 0.5f, 2);
        x[x.size() / 2] = kNaN;
        if (y.size() > 2) y[1] = kNaN;
        for (const auto& op : ops) {
            const std::string what = std::string(op.name) + " " + shapeList(l.x) + " " + shapeList(l.y);
            const auto out = run({{"x", l.x, x}, {"y", l.y, y}}, call("z", l.out, std::string(op.name) + "(x = x, y = y)"), {"z"});
            EXPECT_EQ(out[0].shape(), l.out) << what;
            expectNear(valuesOf(out[0]), broadcastRef(l.x, x, l.y, y, l.out, op.ref), 1e-6f, what);
        }
    }
    // A rank-0 literal on either side, as programs write a scale.
    const std::vector<int64_t> shape = {300, 1100};
    auto x = randomVector(static_cast<std::size_t>(countOf(shape)), rng, -2, 2);
    x[7] = kNaN;
    for (const auto& op : ops) {
        const auto out = run({{"x", shape, x}},
                             call("a", shape, std::string(op.name) + "(x = x, y = fp32(0x1.8p+0))") + call("b", shape, std::string(op.name) + "(x = fp32(0x1.8p+0), y = x)"),
                             {"a", "b"});
        std::vector<float> wantA, wantB;
        for (float v : x) {
            wantA.push_back(op.ref(v, 1.5f));
            wantB.push_back(op.ref(1.5f, v));
        }
        expectNear(valuesOf(out[0]), wantA, 1e-6f, std::string(op.name) + " by a literal");
        expectNear(valuesOf(out[1]), wantB, 1e-6f, std::string(op.name) + " of a literal");
    }
}

TEST(KernelFastPaths, SoftmaxOverContiguousRowsGivesMaskedScoresExactlyZero) {
    struct Case {
        std::vector<int64_t> shape;
    };
    // Row lengths shorter than a vector, with a partial vector, and long.
    const Case cases[] = {{{4, 1}}, {{3, 5}}, {{2, 8}}, {{3, 13}}, {{2, 3, 125}}, {{1, 8, 125, 125}}};
    std::mt19937 rng(9);
    for (const auto& c : cases) {
        const int64_t n = c.shape.back(), rows = countOf(c.shape) / n;
        auto x = randomVector(static_cast<std::size_t>(countOf(c.shape)), rng, -20, 20);
        if (n > 2) {
            x[1] = -kInf;                                       // a masked score in row 0
            x[static_cast<std::size_t>(n + 2)] = 3000.0f;       // row 1 is dominated by one huge score
            x[static_cast<std::size_t>(n - 1)] = -150.0f;       // far below the others: underflows
        }
        if (rows > 2) x[static_cast<std::size_t>(2 * n)] = kNaN; // row 2 is all NaN
        std::vector<float> want(x.size());
        for (int64_t r = 0; r < rows; ++r) {
            const float* px = x.data() + r * n;
            double m = -1e300, s = 0;
            bool nan = false;
            for (int64_t k = 0; k < n; ++k) {
                nan = nan || std::isnan(px[k]);
                m = std::max<double>(m, px[k]);
            }
            for (int64_t k = 0; k < n; ++k) s += std::exp(static_cast<double>(px[k]) - m);
            for (int64_t k = 0; k < n; ++k) want[static_cast<std::size_t>(r * n + k)] = nan ? kNaN : static_cast<float>(std::exp(static_cast<double>(px[k]) - m) / s);
        }
        const auto out = run({{"x", c.shape, x}}, call("s", c.shape, "softmax(axis = int32(-1), x = x)"), {"s"});
        const auto got = valuesOf(out[0]);
        const std::string what = "softmax " + shapeList(c.shape);
        ASSERT_EQ(got.size(), want.size()) << what;
        for (std::size_t k = 0; k < got.size(); ++k) {
            if (std::isnan(want[k])) {
                EXPECT_TRUE(std::isnan(got[k])) << what << " at " << k;
                continue;
            }
            ASSERT_NEAR(got[k], want[k], 2e-6f) << what << " at " << k;
        }
        if (n > 2) {
            EXPECT_EQ(got[1], 0.0f) << what;
            EXPECT_EQ(got[static_cast<std::size_t>(n - 1)], 0.0f) << what;
            EXPECT_NEAR(got[static_cast<std::size_t>(n + 2)], 1.0f, 1e-6f) << what;
        }
    }
}

TEST(KernelFastPaths, LayerNormOverTrailingRowsMatchesTheTwoPassReference) {
    struct Case {
        std::vector<int64_t> shape;
        bool gamma, beta;
        float offset; // added to every value: a mean far from zero
    };
    const Case cases[] = {
        {{3, 1}, true, true, 0.0f},   {{4, 7}, true, false, 0.0f}, {{2, 16}, false, true, 0.0f},
        {{5, 33}, false, false, 0.0f}, {{3, 64}, true, true, 1000.0f}, {{130, 1024}, true, true, 0.0f},
    };
    std::mt19937 rng(11);
    for (const auto& c : cases) {
        const int64_t n = c.shape.back(), rows = countOf(c.shape) / n;
        auto x = randomVector(static_cast<std::size_t>(countOf(c.shape)), rng, -3, 3);
        for (auto& v : x) v += c.offset;
        if (rows > 2) x[static_cast<std::size_t>(2 * n)] = kNaN;
        const auto gamma = randomVector(static_cast<std::size_t>(n), rng, 0.5f, 1.5f), beta = randomVector(static_cast<std::size_t>(n), rng);
        std::vector<float> want(x.size());
        for (int64_t r = 0; r < rows; ++r) {
            const float* px = x.data() + r * n;
            double m = 0, v = 0;
            for (int64_t k = 0; k < n; ++k) m += px[k];
            m /= static_cast<double>(n);
            for (int64_t k = 0; k < n; ++k) v += (px[k] - m) * (px[k] - m);
            v /= static_cast<double>(n);
            for (int64_t k = 0; k < n; ++k) {
                double o = (px[k] - m) / std::sqrt(v + 1e-5);
                if (c.gamma) o *= gamma[static_cast<std::size_t>(k)];
                if (c.beta) o += beta[static_cast<std::size_t>(k)];
                want[static_cast<std::size_t>(r * n + k)] = static_cast<float>(o);
            }
        }
        std::string args = "axes = " + ints({-1});
        if (c.beta) args += ", beta = " + floats(beta, {n});
        args += ", epsilon = fp32(0x1.4f8b58p-17)";
        if (c.gamma) args += ", gamma = " + floats(gamma, {n});
        const auto out = run({{"x", c.shape, x}}, call("l", c.shape, "layer_norm(" + args + ", x = x)"), {"l"});
        expectNear(valuesOf(out[0]), want, 1e-4f, "layer_norm " + shapeList(c.shape));
    }
}

TEST(KernelFastPaths, ReluAndSiluSplitOverThreadsMatchThePlainFormula) {
    const int64_t n = 270007; // several pieces and a partial vector
    std::mt19937 rng(13);
    auto x = randomVector(static_cast<std::size_t>(n), rng, -10, 10);
    x[5] = kNaN;
    x[6] = -0.0f;
    x[static_cast<std::size_t>(n - 1)] = kNaN;
    const auto out = run({{"x", {n}, x}}, call("r", {n}, "relu(x = x)") + call("u", {n}, "silu(x = x)"), {"r", "u"});
    const auto relu = valuesOf(out[0]), silu = valuesOf(out[1]);
    std::vector<float> wantRelu, wantSilu;
    for (float v : x) {
        wantRelu.push_back(v < 0.0f ? 0.0f : v);
        wantSilu.push_back(v * (1.0f / (1.0f + std::exp(-v))));
    }
    expectNear(relu, wantRelu, 0.0f, "relu");
    expectNear(silu, wantSilu, 3e-7f, "silu");
    EXPECT_TRUE(std::signbit(relu[6])) << "relu keeps -0 as the plain loop does";
}

std::vector<float> transposeRef(const std::vector<int64_t>& shape, const std::vector<int64_t>& perm, const std::vector<float>& x) {
    const std::size_t r = shape.size();
    std::vector<int64_t> strides(r, 1), outShape(r);
    for (std::size_t k = r; k-- > 1;) strides[k - 1] = strides[k] * shape[k];
    for (std::size_t k = 0; k < r; ++k) outShape[k] = shape[static_cast<std::size_t>(perm[k])];
    std::vector<float> y;
    std::vector<int64_t> idx(r, 0);
    for (int64_t o = 0; o < countOf(shape); ++o) {
        int64_t off = 0;
        for (std::size_t k = 0; k < r; ++k) off += idx[k] * strides[static_cast<std::size_t>(perm[k])];
        y.push_back(x[static_cast<std::size_t>(off)]);
        for (std::size_t k = r; k-- > 0;) {
            if (++idx[k] < outShape[k]) break;
            idx[k] = 0;
        }
    }
    return y;
}

TEST(KernelFastPaths, TransposesOfEveryKindMatchTheIndexDefinition) {
    struct Case {
        std::vector<int64_t> shape, perm;
    };
    const Case cases[] = {
        {{2, 3, 4}, {0, 1, 2}},             // identity
        {{2, 3, 4}, {0, 2, 1}},             // a batch of small matrices
        {{19, 37}, {1, 0}},                 // partial tiles on both edges
        {{40, 24}, {1, 0}},                 // whole tiles
        {{1, 13, 3, 17}, {0, 2, 1, 3}},     // heads: runs of 17 move
        {{1, 13, 3, 5}, {0, 2, 1, 3}},      // runs shorter than a vector
        {{3, 1, 4, 1, 5}, {2, 1, 0, 3, 4}}, // size-1 axes drop out: runs of 5 move
        {{2, 3, 4, 5}, {0, 3, 1, 2}},       // merges into a batch of matrices
        {{2, 3, 4, 5}, {3, 2, 1, 0}},       // no shortcut: the general walk
        {{2, 3, 4, 5}, {2, 3, 0, 1}},       // two merged groups swap
        {{300, 1030}, {1, 0}},              // split over the pool
        {{1, 600, 8, 64}, {0, 2, 1, 3}},
    };
    std::mt19937 rng(17);
    for (const auto& c : cases) {
        // Integers exactly representable as float: one program checks both storages.
        std::vector<float> x(static_cast<std::size_t>(countOf(c.shape)));
        for (std::size_t k = 0; k < x.size(); ++k) x[k] = static_cast<float>(k % 100003);
        std::vector<int64_t> outShape;
        for (int64_t p : c.perm) outShape.push_back(c.shape[static_cast<std::size_t>(p)]);
        const auto body = call("t", outShape, "transpose(perm = " + ints(c.perm) + ", x = x)") +
                          call("xi", c.shape, "cast(dtype = string(\"int32\"), x = x)", "int32") +
                          call("ti", outShape, "transpose(perm = " + ints(c.perm) + ", x = xi)", "int32");
        const auto out = run({{"x", c.shape, x}}, body, {"t", "ti"});
        const auto want = transposeRef(c.shape, c.perm, x);
        const std::string what = "transpose " + shapeList(c.shape) + " by " + shapeList(c.perm);
        EXPECT_EQ(out[0].shape(), outShape) << what;
        EXPECT_EQ(valuesOf(out[0]), want) << what;
        EXPECT_EQ(valuesOf(out[1]), want) << what << " (int32)";
    }
}

TEST(KernelFastPaths, LargeReshapesAndSplitsCopyEveryElement) {
    const std::vector<int64_t> shape = {600, 512};
    std::vector<float> x(static_cast<std::size_t>(countOf(shape)));
    for (std::size_t k = 0; k < x.size(); ++k) x[k] = static_cast<float>(k);
    const auto out = run({{"x", shape, x}},
                         call("r", {300, 1024}, "reshape(shape = " + ints({300, 1024}) + ", x = x)") +
                             "        tensor<fp32, [300, 700]> a, tensor<fp32, [300, 324]> b = split(axis = int32(1), split_sizes = " + ints({700, 324}) +
                             ", x = r)[name = string(\"sp\")];\n",
                         {"r", "a", "b"});
    EXPECT_EQ(valuesOf(out[0]), x);
    std::vector<float> a, b;
    for (int64_t r = 0; r < 300; ++r)
        for (int64_t k = 0; k < 1024; ++k) (k < 700 ? a : b).push_back(x[static_cast<std::size_t>(r * 1024 + k)]);
    EXPECT_EQ(valuesOf(out[1]), a);
    EXPECT_EQ(valuesOf(out[2]), b);
}

} // namespace

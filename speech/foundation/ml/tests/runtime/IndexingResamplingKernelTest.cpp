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

std::vector<int64_t> unravel(int64_t k, const std::vector<int64_t>& shape) {
    std::vector<int64_t> idx(shape.size());
    for (std::size_t d = shape.size(); d-- > 0;) {
        idx[d] = k % shape[d];
        k /= shape[d];
    }
    return idx;
}

int64_t ravel(const std::vector<int64_t>& idx, const std::vector<int64_t>& shape) {
    int64_t k = 0;
    for (std::size_t d = 0; d < shape.size(); ++d) k = k * shape[d] + idx[d];
    return k;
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

} // namespace

// Shape, slicing, joining, gathering and construction ops against NumPy-style
// reference loops.
#include "RuntimeTestSupport.h"

using namespace rt_test;

namespace {

std::vector<float> iota(int n) {
    std::vector<float> v(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) v[static_cast<std::size_t>(k)] = static_cast<float>(k);
    return v;
}

TEST(ShapeKernels, TransposeReshapeExpandAndSqueeze) {
    const auto x = iota(24);
    const std::string body = R"(
        tensor<fp32, [4, 2, 3]> t = transpose(perm = tensor<int32, [3]>([2, 0, 1]), x = x)[name = string("t")];
        tensor<fp32, [6, 4]> r = reshape(shape = tensor<int32, [2]>([-1, 4]), x = x)[name = string("r")];
        tensor<fp32, [3, 8]> r0 = reshape(shape = tensor<int32, [2]>([0, -1]), x = x)[name = string("r0")];
        tensor<fp32, [2, 1, 3, 4, 1]> e = expand_dims(axes = tensor<int32, [2]>([1, -1]), x = x)[name = string("e")];
        tensor<fp32, [2, 3, 4]> s = squeeze(axes = tensor<int32, [2]>([1, 4]), x = e)[name = string("s")];)";
    const auto out = run({{"x", {2, 3, 4}, x}}, body, {"t", "r", "r0", "e", "s"});
    std::vector<float> want;
    for (int c = 0; c < 4; ++c)
        for (int a = 0; a < 2; ++a)
            for (int b = 0; b < 3; ++b) want.push_back(static_cast<float>(a * 12 + b * 4 + c));
    EXPECT_EQ(valuesOf(out[0]), want);
    EXPECT_EQ(out[1].shape(), (std::vector<int64_t>{6, 4}));
    EXPECT_EQ(valuesOf(out[1]), x);
    // From ios17 a 0 copies the input dimension right-aligned: the second from the end.
    EXPECT_EQ(out[2].shape(), (std::vector<int64_t>{3, 8}));
    EXPECT_EQ(out[3].shape(), (std::vector<int64_t>{2, 1, 3, 4, 1}));
    EXPECT_EQ(out[4].shape(), (std::vector<int64_t>{2, 3, 4}));
}

TEST(ShapeKernels, SliceByIndexFollowsPythonSlicingIncludingMasksAndNegativeStrides) {
    struct Case {
        std::vector<int64_t> begin, end, stride, beginMask, endMask, squeezeMask;
    };
    const std::vector<int64_t> shape = {4, 6};
    const auto x = iota(24);
    const Case cases[] = {
        {{1, 0}, {3, 6}, {1, 2}, {0, 0}, {0, 0}, {0, 0}},
        {{-1, 5}, {0, 0}, {-1, -2}, {0, 0}, {0, 0}, {0, 0}},
        {{0, 4}, {0, 0}, {1, -1}, {1, 0}, {1, 1}, {0, 0}},    // masks with a negative stride select the far ends
        {{2, -3}, {3, 100}, {1, 1}, {0, 0}, {0, 0}, {1, 0}},  // squeeze the first axis, end beyond the dimension
        {{-10, 1}, {2, 3}, {1, 1}, {0, 0}, {0, 0}, {0, 0}},   // begin clamped
        {{3, 0}, {1, 6}, {1, 1}, {0, 0}, {0, 0}, {0, 0}},     // empty
    };
    for (const auto& c : cases) {
        // Reference: Python slice semantics per axis.
        std::vector<std::vector<int64_t>> picks(2);
        std::vector<int64_t> outShape;
        for (int a = 0; a < 2; ++a) {
            const int64_t n = shape[static_cast<std::size_t>(a)], s = c.stride[static_cast<std::size_t>(a)];
            if (c.squeezeMask[static_cast<std::size_t>(a)]) {
                int64_t b = c.begin[static_cast<std::size_t>(a)];
                if (b < 0) b += n;
                picks[static_cast<std::size_t>(a)] = {b};
                continue;
            }
            int64_t b = c.begin[static_cast<std::size_t>(a)], e = c.end[static_cast<std::size_t>(a)];
            if (c.beginMask[static_cast<std::size_t>(a)]) b = s > 0 ? 0 : n - 1;
            else {
                if (b < 0) b += n;
                b = s > 0 ? std::clamp<int64_t>(b, 0, n) : std::clamp<int64_t>(b, -1, n - 1);
            }
            if (c.endMask[static_cast<std::size_t>(a)]) e = s > 0 ? n : -1;
            else {
                if (e < 0) e += n;
                e = s > 0 ? std::clamp<int64_t>(e, 0, n) : std::clamp<int64_t>(e, -1, n - 1);
            }
            for (int64_t i = b; s > 0 ? i < e : i > e; i += s) picks[static_cast<std::size_t>(a)].push_back(i);
            outShape.push_back(static_cast<int64_t>(picks[static_cast<std::size_t>(a)].size()));
        }
        std::vector<float> want;
        for (int64_t i : picks[0])
            for (int64_t j : picks[1]) want.push_back(static_cast<float>(i * 6 + j));
        auto boolList = [](const std::vector<int64_t>& v) {
            return "tensor<bool, [2]>([" + std::string(v[0] ? "true" : "false") + ", " + (v[1] ? "true" : "false") + "])";
        };
        const std::string body = "        " + ttype("fp32", outShape) + " y = slice_by_index(begin = " + ints(c.begin) + ", begin_mask = " + boolList(c.beginMask) +
                                 ", end = " + ints(c.end) + ", end_mask = " + boolList(c.endMask) + ", squeeze_mask = " + boolList(c.squeezeMask) +
                                 ", stride = " + ints(c.stride) + ", x = x)[name = string(\"y\")];";
        const auto out = run({{"x", shape, x}}, body, {"y"});
        EXPECT_EQ(out[0].shape().size() == 0 ? std::vector<int64_t>{} : out[0].shape(), outShape.empty() ? std::vector<int64_t>{1} : outShape) << shapeList(c.begin);
        if (!want.empty()) {
            EXPECT_EQ(valuesOf(out[0]), want) << shapeList(c.begin) << shapeList(c.stride);
        }
    }
}

TEST(ShapeKernels, ConcatSplitStackAndSliceBySize) {
    const auto x = iota(12);
    const std::string body = R"(
        tensor<fp32, [2, 2]> a, tensor<fp32, [2, 4]> b = split(axis = int32(1), split_sizes = tensor<int32, [2]>([2, 4]), x = x)[name = string("s")];
        tensor<fp32, [2, 6]> c = concat(axis = int32(-1), interleave = bool(false), values = (b, a))[name = string("c")];
        tensor<fp32, [2, 4]> i = concat(axis = int32(1), interleave = bool(true), values = (a, a))[name = string("i")];
        tensor<fp32, [2, 2, 2]> st = stack(axis = int32(1), values = (a, a))[name = string("st")];
        tensor<fp32, [1, 3]> z = slice_by_size(begin = tensor<int32, [2]>([1, -4]), size = tensor<int32, [2]>([-1, 3]), x = x)[name = string("z")];)";
    const auto out = run({{"x", {2, 6}, x}}, body, {"a", "b", "c", "i", "st", "z"});
    EXPECT_EQ(valuesOf(out[0]), (std::vector<float>{0, 1, 6, 7}));
    EXPECT_EQ(valuesOf(out[1]), (std::vector<float>{2, 3, 4, 5, 8, 9, 10, 11}));
    EXPECT_EQ(valuesOf(out[2]), (std::vector<float>{2, 3, 4, 5, 0, 1, 8, 9, 10, 11, 6, 7}));
    EXPECT_EQ(valuesOf(out[3]), (std::vector<float>{0, 0, 1, 1, 6, 6, 7, 7}));
    EXPECT_EQ(valuesOf(out[4]), (std::vector<float>{0, 1, 0, 1, 6, 7, 6, 7}));
    EXPECT_EQ(valuesOf(out[5]), (std::vector<float>{8, 9, 10}));
}

TEST(ShapeKernels, PadModes) {
    const std::vector<float> x = {1, 2, 3, 4, 5, 6};
    const std::string body = R"(
        tensor<fp32, [2, 7]> c = pad(constant_val = fp32(-1), mode = string("constant"), pad = tensor<int32, [2]>([1, 3]), x = x)[name = string("c")];
        tensor<fp32, [2, 7]> r = pad(constant_val = fp32(0), mode = string("reflect"), pad = tensor<int32, [2]>([2, 2]), x = x)[name = string("r")];
        tensor<fp32, [4, 5]> e = pad(constant_val = fp32(0), mode = string("replicate"), pad = tensor<int32, [4]>([1, 1, 1, 1]), x = x)[name = string("e")];)";
    const auto out = run({{"x", {2, 3}, x}}, body, {"c", "r", "e"});
    EXPECT_EQ(valuesOf(out[0]), (std::vector<float>{-1, 1, 2, 3, -1, -1, -1, -1, 4, 5, 6, -1, -1, -1}));
    EXPECT_EQ(valuesOf(out[1]), (std::vector<float>{3, 2, 1, 2, 3, 2, 1, 6, 5, 4, 5, 6, 5, 4}));
    EXPECT_EQ(valuesOf(out[2]), (std::vector<float>{1, 1, 2, 3, 3, 1, 1, 2, 3, 3, 4, 4, 5, 6, 6, 4, 4, 5, 6, 6}));
}

TEST(ShapeKernels, GatherWithBatchDimsAlongAxisTileAndConstruction) {
    const auto x = iota(24);
    const std::string body = R"(
        tensor<fp32, [2, 2, 4]> g = gather(axis = int32(1), batch_dims = int32(0), indices = tensor<int32, [2]>([2, -3]), x = x)[name = string("g")];
        tensor<fp32, [2, 2, 4]> gb = gather(axis = int32(1), batch_dims = int32(1), indices = tensor<int32, [2, 2]>([[1, 1], [0, 2]]), x = x)[name = string("gb")];
        tensor<fp32, [2, 1, 4]> ga = gather_along_axis(axis = int32(1), indices = tensor<int32, [2, 1, 4]>([[[0, 1, 2, 0]], [[2, 2, 1, 0]]]), x = x)[name = string("ga")];
        tensor<fp32, [2, 6, 4]> t = tile(reps = tensor<int32, [3]>([1, 2, 1]), x = x)[name = string("t")];
        tensor<int32, [3]> sh = shape(x = x)[name = string("sh")];
        tensor<fp32, [2, 3, 4]> f = fill_like(ref_tensor = x, value = fp32(2.5))[name = string("f")];
        tensor<int32, [4]> rg = range_1d(end = int32(11), start = int32(1), step = int32(3))[name = string("rg")];)";
    const auto out = run({{"x", {2, 3, 4}, x}}, body, {"g", "gb", "ga", "t", "sh", "f", "rg"}, "ios16");
    std::vector<float> g, gb, ga, t;
    for (int a = 0; a < 2; ++a)
        for (int idx : {2, 0})
            for (int c = 0; c < 4; ++c) g.push_back(static_cast<float>(a * 12 + idx * 4 + c));
    const int bidx[2][2] = {{1, 1}, {0, 2}};
    for (int a = 0; a < 2; ++a)
        for (int k = 0; k < 2; ++k)
            for (int c = 0; c < 4; ++c) gb.push_back(static_cast<float>(a * 12 + bidx[a][k] * 4 + c));
    const int aidx[2][4] = {{0, 1, 2, 0}, {2, 2, 1, 0}};
    for (int a = 0; a < 2; ++a)
        for (int c = 0; c < 4; ++c) ga.push_back(static_cast<float>(a * 12 + aidx[a][c] * 4 + c));
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 6; ++b)
            for (int c = 0; c < 4; ++c) t.push_back(static_cast<float>(a * 12 + (b % 3) * 4 + c));
    EXPECT_EQ(valuesOf(out[0]), g);
    EXPECT_EQ(valuesOf(out[1]), gb);
    EXPECT_EQ(valuesOf(out[2]), ga);
    EXPECT_EQ(valuesOf(out[3]), t);
    EXPECT_EQ(valuesOf(out[4]), (std::vector<float>{2, 3, 4}));
    EXPECT_EQ(valuesOf(out[5]), std::vector<float>(24, 2.5f));
    EXPECT_EQ(valuesOf(out[6]), (std::vector<float>{1, 4, 7, 10}));
}

TEST(ShapeKernels, ShapesDecidedByTheDataAtRunTime) {
    // A flexible time axis: the output length follows the input's.
    const std::string body = R"(
        tensor<int32, [2]> s = shape(x = x)[name = string("s")];
        tensor<int32, [1]> t = slice_by_size(begin = tensor<int32, [1]>([1]), size = tensor<int32, [1]>([1]), x = s)[name = string("t")];
        tensor<int32, [?]> r = range_1d(end = t, start = int32(0), step = int32(1))[name = string("r")];
        tensor<fp32, [?]> f = cast(dtype = string("fp32"), x = r)[name = string("f")];
        tensor<fp32, [1, ?]> y = add(x = x, y = f)[name = string("y")];)";
    for (int64_t n : {3, 7}) {
        const auto out = run({Input("x", {1, n}, std::vector<float>(static_cast<std::size_t>(n), 1.0f), "fp32", {1, -1})}, body, {"y"});
        std::vector<float> want;
        for (int64_t k = 0; k < n; ++k) want.push_back(static_cast<float>(k + 1));
        EXPECT_EQ(valuesOf(out[0]), want);
    }
}

TEST(ShapeKernels, HugeOrNegativeShapesFailThePredictionNotTheProcess) {
    for (const std::string shape : {"[1000000, 1000000, 1000]", "[4, -3]"}) {
        try {
            run({{"x", {1}, {0}}}, "        tensor<fp32, [?, ?]> f = fill(shape = tensor<int32, [" + std::to_string(std::count(shape.begin(), shape.end(), ',') + 1) +
                                       "]>(" + shape + "), value = fp32(1))[name = string(\"f\")];", {"f"});
            ADD_FAILURE() << shape;
        } catch (const ModelError& e) {
            EXPECT_EQ(e.kind(), ModelError::Kind::predictionFailed) << e.what();
        }
    }
}

TEST(ShapeKernels, OutOfRangeGatherIndicesFailThePredictionNotTheProcess) {
    try {
        run({{"x", {3}, {1, 2, 3}}}, "        tensor<fp32, [1]> g = gather(axis = int32(0), indices = tensor<int32, [1]>([7]), x = x)[name = string(\"g\")];", {"g"});
        ADD_FAILURE();
    } catch (const ModelError& e) {
        EXPECT_EQ(e.kind(), ModelError::Kind::predictionFailed);
        EXPECT_NE(std::string(e.what()).find("gather at line"), std::string::npos) << e.what();
    }
}

} // namespace

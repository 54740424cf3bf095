// reshape_like, reverse_sequence and pixel_unshuffle against reference loops
// that index the input by each output position.
#include "RuntimeTestSupport.h"

using namespace rt_test;

namespace {

std::vector<float> iota(int64_t n) {
    std::vector<float> v(static_cast<std::size_t>(n));
    for (int64_t k = 0; k < n; ++k) v[static_cast<std::size_t>(k)] = static_cast<float>(k) - 3.0f;
    return v;
}

std::string tupleOf(const std::string& type, const std::vector<int64_t>& v) {
    std::string s = "(";
    for (std::size_t k = 0; k < v.size(); ++k) s += (k ? ", " : "") + type + "(" + (type == "bool" ? std::string(v[k] ? "true" : "false") : std::to_string(v[k])) + ")";
    return s + ")";
}

struct ReshapeLikeCase {
    std::vector<std::vector<int64_t>> refs;
    std::vector<int64_t> begins, ends, masks;
    std::vector<int64_t> x, want; // shapes
};

std::string reshapeLikeBody(const ReshapeLikeCase& c, const std::string& type = "fp32") {
    std::string refs = "(";
    for (std::size_t k = 0; k < c.refs.size(); ++k) refs += (k ? ", r" : "r") + std::to_string(k);
    return "        " + ttype(type, c.want.empty() ? std::vector<int64_t>{-1} : c.want) + " y = reshape_like(begins = " + tupleOf("int32", c.begins) + ", end_masks = " + tupleOf("bool", c.masks) +
           ", ends = " + tupleOf("int32", c.ends) + ", ref_tensors = " + refs + "), x = x)[name = string(\"y\")];";
}

std::vector<Input> reshapeLikeInputs(const ReshapeLikeCase& c, const std::string& xType = "fp32") {
    std::vector<Input> inputs;
    for (std::size_t k = 0; k < c.refs.size(); ++k) inputs.push_back({"r" + std::to_string(k), c.refs[k], std::vector<float>(static_cast<std::size_t>(countOf(c.refs[k])), 0.0f)});
    inputs.push_back({"x", c.x, iota(countOf(c.x)), xType});
    return inputs;
}

TEST(RearrangeKernels, ReshapeLikeJoinsSlicesOfTheReferenceShapes) {
    const ReshapeLikeCase cases[] = {
        {{{2, 3, 5}}, {0}, {2}, {0}, {6}, {2, 3}},
        {{{2, 3, 5}, {7, 4}}, {1, 0}, {0, 1}, {1, 0}, {15, 7}, {3, 5, 7}},      // end mask: to the end, whatever `ends` says
        {{{2, 3, 5}, {4, 1}}, {-2, 0}, {-1, 9}, {0, 0}, {12}, {3, 4, 1}},         // negative bounds count from the end; ends cut to the rank
        {{{6}, {1, 2}}, {0, 1}, {1, 1}, {0, 0}, {2, 3}, {6}},                     // an empty slice adds nothing
    };
    for (const auto& c : cases)
        for (const std::string type : {"fp32", "int32"}) {
            const auto out = run(reshapeLikeInputs(c, type), reshapeLikeBody(c, type), {"y"}, "ios16");
            EXPECT_EQ(out[0].shape(), c.want) << shapeList(c.want);
            EXPECT_EQ(valuesOf(out[0]), iota(countOf(c.x))) << shapeList(c.want);
        }
    const ReshapeLikeCase refused[] = {
        {{{2, 3}}, {0}, {2}, {0}, {5}, {}},               // element counts differ
        {{{2, 3}, {4}}, {0}, {2, 1}, {0, 0}, {24}, {}},   // a missing begin
    };
    for (const auto& c : refused) EXPECT_THROW(run(reshapeLikeInputs(c), reshapeLikeBody(c), {"y"}, "ios16"), ModelError) << shapeList(c.x);
}

TEST(RearrangeKernels, ReverseSequenceFlipsTheFirstLengthStepsOfEachBatchEntry) {
    struct Case {
        std::vector<int64_t> shape;
        int64_t seqAxis, batchAxis;
        std::vector<int64_t> lengths;
        std::string dtype;
    };
    const Case cases[] = {
        {{4, 3}, 0, 1, {4, 0, 2}, "fp32"},
        {{2, 5, 3}, 1, 0, {5, 3}, "int32"},
        {{3, 2, 4}, -1, 0, {1, 4, 3}, "fp32"},
        {{4, 2, 3}, 0, 2, {2, 3, 4}, "fp32"},
    };
    for (const auto& c : cases) {
        const auto x = iota(countOf(c.shape));
        const auto s = static_cast<std::size_t>(c.seqAxis < 0 ? c.seqAxis + static_cast<int64_t>(c.shape.size()) : c.seqAxis);
        const auto b = static_cast<std::size_t>(c.batchAxis);
        std::vector<float> want(x.size());
        for (int64_t k = 0; k < countOf(c.shape); ++k) {
            auto idx = unravel(k, c.shape);
            const int64_t len = c.lengths[static_cast<std::size_t>(idx[b])];
            if (idx[s] < len) idx[s] = len - 1 - idx[s];
            want[static_cast<std::size_t>(k)] = x[static_cast<std::size_t>(ravel(idx, c.shape))];
        }
        const std::string body = "        " + ttype(c.dtype, c.shape) + " y = reverse_sequence(batch_axis = int32(" + std::to_string(c.batchAxis) + "), lengths = l, seq_axis = int32(" +
                                 std::to_string(c.seqAxis) + "), x = x)[name = string(\"y\")];";
        const std::vector<float> lengths(c.lengths.begin(), c.lengths.end());
        const auto out = run({{"l", {static_cast<int64_t>(lengths.size())}, lengths, "int32"}, {"x", c.shape, x, c.dtype}}, body, {"y"});
        EXPECT_EQ(valuesOf(out[0]), want) << shapeList(c.shape) << " seq " << c.seqAxis;
    }
    const std::pair<std::vector<float>, std::string> refused[] = {
        {{1, 5}, "batch_axis = int32(1), seq_axis = int32(0)"},     // longer than the sequence
        {{-1, 2}, "batch_axis = int32(1), seq_axis = int32(0)"},    // negative
        {{1, 2, 3}, "batch_axis = int32(1), seq_axis = int32(0)"},  // one length too many
        {{1, 2}, "batch_axis = int32(1), seq_axis = int32(-1)"},    // the same axis twice
    };
    for (const auto& [lengths, axes] : refused)
        EXPECT_THROW(run({{"l", {static_cast<int64_t>(lengths.size())}, lengths, "int32"}, {"x", {4, 2}, iota(8)}},
                         "        tensor<fp32, [4, 2]> y = reverse_sequence(" + axes + ", lengths = l, x = x)[name = string(\"y\")];", {"y"}),
                     ModelError)
            << axes;
}

TEST(RearrangeKernels, PixelUnshuffleFoldsBlocksIntoChannels) {
    struct Case {
        std::vector<int64_t> shape;
        int64_t factor;
    };
    const Case cases[] = {{{1, 1, 4, 4}, 2}, {{2, 3, 6, 4}, 2}, {{1, 2, 3, 6}, 3}, {{1, 2, 2, 3}, 1}};
    for (const auto& c : cases) {
        const auto x = iota(countOf(c.shape));
        const int64_t f = c.factor, C = c.shape[1], H = c.shape[2], W = c.shape[3];
        const std::vector<int64_t> outShape = {c.shape[0], C * f * f, H / f, W / f};
        std::vector<float> want;
        for (int64_t k = 0; k < countOf(outShape); ++k) {
            const auto o = unravel(k, outShape);
            const int64_t ch = o[1] / (f * f), i = o[1] / f % f, j = o[1] % f;
            want.push_back(x[static_cast<std::size_t>(ravel({o[0], ch, o[2] * f + i, o[3] * f + j}, c.shape))]);
        }
        const std::string body = "        " + ttype("fp32", outShape) + " y = pixel_unshuffle(downscale_factor = uint32(" + std::to_string(f) + "), x = x)[name = string(\"y\")];";
        const auto out = run({{"x", c.shape, x}}, body, {"y"}, "ios16");
        EXPECT_EQ(out[0].shape(), outShape);
        EXPECT_EQ(valuesOf(out[0]), want) << shapeList(c.shape) << " by " << f;
    }
    const std::pair<std::vector<int64_t>, int64_t> refused[] = {{{1, 1, 4, 6}, 4}, {{1, 4, 4}, 2}, {{1, 1, 2, 2}, 0}};
    for (const auto& [shape, f] : refused)
        EXPECT_THROW(run({{"x", shape, iota(countOf(shape))}},
                         "        tensor<fp32, [?, ?, ?, ?]> y = pixel_unshuffle(downscale_factor = uint32(" + std::to_string(f) + "), x = x)[name = string(\"y\")];", {"y"},
                         "ios16"),
                     ModelError)
            << shapeList(shape) << " by " << f;
}

} // namespace

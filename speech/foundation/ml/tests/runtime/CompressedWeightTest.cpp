// Compressed weights: every decompression op in both spellings, with sub-byte
// blob data written here bit by bit, checked against values computed directly.
#include "RuntimeTestSupport.h"

using namespace rt_test;

namespace {

std::vector<int> randomInts(std::size_t n, int lo, int hi, std::mt19937& rng) {
    std::uniform_int_distribution<int> d(lo, hi);
    std::vector<int> v(n);
    for (auto& x : v) x = d(rng);
    return v;
}

std::vector<uint8_t> bytesOf(const std::vector<int>& v) {
    std::vector<uint8_t> b;
    for (int x : v) b.push_back(static_cast<uint8_t>(x));
    return b;
}

// Runs a program whose only output is the constant `w`.
std::vector<float> decode(const std::string& statements, const std::vector<int64_t>& shape, const std::string& opset, const WeightWriter& weights) {
    const auto out = run({{"x", {1}, {0.0f}}}, statements, {"w"}, opset, &weights);
    EXPECT_EQ(out[0].shape(), shape);
    return valuesOf(out[0]);
}

const std::string kPath = "path = string(\"@model_path/weights/weight.bin\")";

TEST(CompressedWeights, AffineDequantizePerAxisInTheAttributeForm) {
    std::mt19937 rng(1);
    const auto q = randomInts(12, 0, 255, rng);
    const std::vector<float> scale = {0.5f, 0.25f, 2.0f, 1.0f};
    const std::vector<int> zp = {128, 0, 3, 255};
    WeightWriter w;
    const auto off = w.add(3, bytesOf(q));
    const std::string st = "        tensor<fp32, [4, 3]> w = constexpr_affine_dequantize()[axis = tensor<int32, []>(0), name = tensor<string, []>(\"w\"), "
                           "quantized_data = " + blob("uint8", {4, 3}, off) + ", scale = " + floats(scale, {4}) +
                           ", zero_point = tensor<uint8, [4]>([128, 0, 3, 255])];";
    std::vector<float> want;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) want.push_back(static_cast<float>(q[static_cast<std::size_t>(r * 3 + c)] - zp[static_cast<std::size_t>(r)]) * scale[static_cast<std::size_t>(r)]);
    expectNear(decode(st, {4, 3}, "ios16", w), want, 0);
}

TEST(CompressedWeights, LookupTablesWithPackedIndicesOfEveryWidth) {
    std::mt19937 rng(2);
    for (const int bits : {1, 2, 4, 6, 8}) {
        const int entries = 1 << bits;
        const auto idx = randomInts(30, 0, entries - 1, rng);
        const auto lut = randomVector(static_cast<std::size_t>(entries), rng);
        WeightWriter w;
        const auto off = w.add(3, WeightWriter::pack(idx, bits));
        const std::string st = "        tensor<fp32, [5, 6]> w = constexpr_lut_to_dense()[indices = " +
                               blob("uint8", {static_cast<int64_t>((30 * bits + 7) / 8)}, off) + ", lut = " + floats(lut, {entries}) +
                               ", name = string(\"w\"), shape = tensor<uint32, [2]>([5, 6])];";
        std::vector<float> want;
        for (int i : idx) want.push_back(lut[static_cast<std::size_t>(i)]);
        expectNear(decode(st, {5, 6}, "ios17", w), want, 0, std::to_string(bits) + "-bit table");
    }
}

TEST(CompressedWeights, GroupedVectorLookupTablesOfTheNewerForm) {
    // indices uint4 [4, 3], tables per two row groups, vectors of 2 along axis 1 -> [4, 6].
    std::mt19937 rng(3);
    const auto idx = randomInts(12, 0, 15, rng);
    const auto lut = randomVector(2 * 16 * 2, rng);
    WeightWriter w;
    const auto iOff = w.add(11, WeightWriter::pack(idx, 4));
    const auto lOff = w.addFp16(lut);
    const std::string st = "        tensor<fp16, [4, 6]> w = constexpr_lut_to_dense(indices = " + blob("uint4", {4, 3}, iOff) + ", lut = " +
                           blob("fp16", {2, 1, 16, 2}, lOff) + ", vector_axis = int32(1))[name = string(\"w\")];";
    std::vector<float> want(24);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            for (int v = 0; v < 2; ++v) {
                const int g = r / 2;
                const float h = lut[static_cast<std::size_t>((g * 16 + idx[static_cast<std::size_t>(r * 3 + c)]) * 2 + v)];
                want[static_cast<std::size_t>(r * 6 + c * 2 + v)] = brannowick::ml::halfToFloat(brannowick::ml::floatToHalf(h));
            }
    expectNear(decode(st, {4, 6}, "ios18", w), want, 0);
}

TEST(CompressedWeights, SparseMasksInBothForms) {
    std::mt19937 rng(4);
    const auto mask = randomInts(20, 0, 1, rng);
    int set = 0;
    for (int m : mask) set += m;
    const auto values = randomVector(static_cast<std::size_t>(set), rng);
    std::vector<float> want;
    int next = 0;
    for (int m : mask) want.push_back(m ? values[static_cast<std::size_t>(next++)] : 0.0f);
    {
        WeightWriter w;
        const auto mOff = w.add(3, WeightWriter::pack(mask, 1));
        const std::string st = "        tensor<fp32, [4, 5]> w = constexpr_sparse_to_dense()[mask = " + blob("uint8", {3}, mOff) +
                               ", name = string(\"w\"), nonzero_data = " + floats(values, {set}) + ", shape = tensor<uint32, [2]>([4, 5])];";
        expectNear(decode(st, {4, 5}, "ios16", w), want, 0, "packed bytes");
    }
    {
        WeightWriter w;
        const auto mOff = w.add(9, WeightWriter::pack(mask, 1), 4);
        const std::string st = "        tensor<fp32, [4, 5]> w = constexpr_sparse_to_dense(mask = " + blob("uint1", {4, 5}, mOff) +
                               ", nonzero_data = " + floats(values, {set}) + ")[name = string(\"w\")];";
        expectNear(decode(st, {4, 5}, "ios18", w), want, 0, "uint1 mask");
    }
}

TEST(CompressedWeights, BlockwiseShiftScaleWithSignedFourBitData) {
    std::mt19937 rng(5);
    const auto data = randomInts(16, -8, 7, rng);
    const std::vector<float> scale = {0.5f, 2.0f, -1.0f, 0.125f};
    const std::vector<int> offset = {1, -2, 0, 7};
    WeightWriter w;
    const auto dOff = w.add(8, WeightWriter::pack(data, 4));
    const std::string st = "        tensor<fp32, [4, 4]> w = constexpr_blockwise_shift_scale(data = " + blob("int4", {4, 4}, dOff) +
                           ", offset = tensor<int8, [2, 2]>([1, -2, 0, 7]), scale = " + floats(scale, {2, 2}) + ")[name = string(\"w\")];";
    std::vector<float> want;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            const int g = (r / 2) * 2 + c / 2;
            want.push_back(scale[static_cast<std::size_t>(g)] * static_cast<float>(data[static_cast<std::size_t>(r * 4 + c)] - offset[static_cast<std::size_t>(g)]));
        }
    expectNear(decode(st, {4, 4}, "ios18", w), want, 0);
}

TEST(CompressedWeights, LookupThenSparseChainOfTheNewerForm) {
    std::mt19937 rng(6);
    const auto mask = randomInts(12, 0, 1, rng);
    int set = 0;
    for (int m : mask) set += m;
    const auto idx = randomInts(static_cast<std::size_t>(set), 0, 63, rng);
    const auto lut = randomVector(64, rng);
    WeightWriter w;
    const auto mOff = w.add(9, WeightWriter::pack(mask, 1), 4);
    const auto iOff = w.add(13, WeightWriter::pack(idx, 6));
    const auto lOff = w.addFp32(lut);
    const std::string st = "        tensor<uint1, [3, 4]> m, tensor<fp32, [" + std::to_string(set) + "]> nz = constexpr_lut_to_sparse(indices_mask = " +
                           blob("uint1", {3, 4}, mOff) + ", indices_nonzero_data = " + blob("uint6", {set}, iOff) + ", lut = " +
                           blob("fp32", {1, 1, 64, 1}, lOff) + ")[name = string(\"ls\")];\n"
                           "        tensor<fp32, [3, 4]> w = constexpr_sparse_to_dense(mask = m, nonzero_data = nz)[name = string(\"w\")];";
    std::vector<float> want;
    int next = 0;
    for (int m : mask) want.push_back(m ? lut[static_cast<std::size_t>(idx[static_cast<std::size_t>(next++)])] : 0.0f);
    expectNear(decode(st, {3, 4}, "ios18", w), want, 0);
}

TEST(CompressedWeights, BlobsThatDisagreeWithTheProgramAreDamaged) {
    WeightWriter w;
    const auto off = w.addFp32({1, 2, 3});
    struct Case {
        std::string value;
        const char* text;
    };
    const Case cases[] = {
        {blob("fp16", {3}, off), "holds fp32 but the program declares fp16"},
        {blob("fp32", {8}, off), "too few"},
        {blob("fp32", {3}, off + 1), "no valid metadata record"},
    };
    for (const auto& c : cases) {
        try {
            decode("        tensor<fp32, [3]> w = const()[name = string(\"w\"), val = " + c.value + "];", {3}, "ios17", w);
            ADD_FAILURE() << c.value;
        } catch (const ModelError& e) {
            EXPECT_EQ(e.kind(), ModelError::Kind::loadFailed);
            EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
        }
    }
}

} // namespace

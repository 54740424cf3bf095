#include "speech/foundation/ANEMemoryOptimizer.h"
#include "speech/foundation/ANEMemoryUtils.h"
#include "speech/foundation/MLMultiArrayUtils.h"
#include "speech/foundation/ZeroCopyFeatureProvider.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>

using namespace brannowick;
using ml::MultiArray;
using ml::MultiArrayDataType;
using ANEMemoryUtils::ANEMemoryError;

namespace {
ANEMemoryError::Kind kindOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const ANEMemoryError& e) {
        return e.kind();
    }
    ADD_FAILURE() << "expected ANEMemoryError";
    return ANEMemoryError::Kind::allocationFailed;
}
} // namespace

TEST(ANEMemoryUtils, AlignedArraysPadRowsToSixteen) {
    struct Case { std::vector<int64_t> shape; MultiArrayDataType type; std::vector<int64_t> strides; std::size_t bytes; };
    const Case cases[] = {
        {{1, 640, 1}, MultiArrayDataType::Float32, {10240, 16, 1}, 40960},
        {{3}, MultiArrayDataType::Float16, {1}, 64},
        {{2, 10}, MultiArrayDataType::Int32, {16, 1}, 128},
        {{2, 32}, MultiArrayDataType::Float64, {32, 1}, 512},
        {{4, 0}, MultiArrayDataType::Float32, {0, 1}, 64},
    };
    for (const auto& c : cases) {
        auto a = ANEMemoryUtils::createAlignedArray(c.shape, c.type, true);
        EXPECT_EQ(a.strides(), c.strides);
        EXPECT_EQ(a.storage().size, c.bytes);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(a.rawData()) % 64, 0u);
        for (int64_t i = 0; i < a.count(); ++i) ASSERT_EQ(a.value(i), 0.0);
    }
    EXPECT_THROW(ANEMemoryUtils::createAlignedArray({2, -1}, MultiArrayDataType::Float32, true), ml::ModelError);
}

TEST(ANEMemoryUtils, ViewsMustFitTheirSource) {
    auto source = ANEMemoryUtils::createAlignedArray({2, 16}, MultiArrayDataType::Float32, true);
    auto view = ANEMemoryUtils::makeView(source, 0, {2, 16});
    view.setValue(17, 4.0);
    EXPECT_EQ(source.value(17), 4.0);
    EXPECT_EQ(kindOf([&] { ANEMemoryUtils::makeView(source, 1, {2, 16}); }), ANEMemoryError::Kind::invalidShape);
    EXPECT_EQ(kindOf([&] { ANEMemoryUtils::makeView(source, -4, {4}); }), ANEMemoryError::Kind::invalidShape);
    EXPECT_NO_THROW(ANEMemoryUtils::makeView(source, 16, {16}, std::vector<int64_t>{1}));

    ANEMemoryOptimizer memory;
    try {
        memory.makeArrayView(source, {2, 16}, 1);
        FAIL();
    } catch (const DiarizerError& e) {
        EXPECT_EQ(e.kind(), DiarizerError::Kind::invalidArrayBounds);
        EXPECT_STREQ(e.what(), "Array bounds exceeded for zero-copy view.");
    }
}

TEST(ANEMemoryUtils, HalfConversionAndCopies) {
    auto f32 = ANEMemoryUtils::createAlignedArray({2, 3}, MultiArrayDataType::Float32, true);
    for (int i = 0; i < 6; ++i) f32.setValue(i, i * 0.5 - 1);
    auto f16 = ANEMemoryUtils::convertToFloat16(f32);
    EXPECT_EQ(f16.dataType(), MultiArrayDataType::Float16);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(f16.value(i), i * 0.5 - 1);
    EXPECT_EQ(kindOf([&] { ANEMemoryUtils::convertToFloat16(MultiArray({2}, MultiArrayDataType::Float64)); }),
              ANEMemoryError::Kind::unsupportedDataType);

    // Different strides: copied row by row, padding untouched.
    MultiArray dense({2, 3}, MultiArrayDataType::Float32);
    ANEMemoryUtils::copyArray(f32, dense);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(dense.value(i), f32.value(i));
    EXPECT_EQ(kindOf([&] { ANEMemoryUtils::copyArray(f32, MultiArray({3, 2}, MultiArrayDataType::Float32)); }),
              ANEMemoryError::Kind::invalidShape);
    EXPECT_EQ(kindOf([&] { ANEMemoryUtils::copyArray(f32, MultiArray({2, 3}, MultiArrayDataType::Int32)); }),
              ANEMemoryError::Kind::invalidShape);
}

TEST(ANEMemoryOptimizer, PoolReturnsTheSameArrayPerKeyShapeAndType) {
    ANEMemoryOptimizer memory;
    auto a = memory.getPooledBuffer("k", {1, 8}, MultiArrayDataType::Float32);
    a.setValue(0, 3.0);
    auto b = memory.getPooledBuffer("k", {1, 8}, MultiArrayDataType::Float32);
    EXPECT_EQ(a.rawData(), b.rawData());
    EXPECT_EQ(b.value(0), 3.0);  // contents are not cleared
    auto c = memory.getPooledBuffer("k", {1, 9}, MultiArrayDataType::Float32);
    EXPECT_NE(c.rawData(), a.rawData());
    EXPECT_EQ(memory.getPooledBuffer("k", {1, 9}, MultiArrayDataType::Float32).rawData(), c.rawData());
    EXPECT_NE(memory.getPooledBuffer("k", {1, 9}, MultiArrayDataType::Int32).rawData(), c.rawData());
    memory.preallocateBuffer("other", {4}, MultiArrayDataType::Float32);
    EXPECT_EQ(memory.pooledBufferCount(), 2u);
    memory.clearBufferPool();
    EXPECT_EQ(memory.pooledBufferCount(), 0u);
}

TEST(ANEMemoryOptimizer, CopyToArrayStaysInsideTheDestination) {
    ANEMemoryOptimizer memory;
    std::vector<float> values(10);
    std::iota(values.begin(), values.end(), 1.0f);
    struct Case { int64_t offset; bool zero; std::vector<float> expected; };
    const Case cases[] = {
        {5, true, {9, 9, 9, 9, 9, 1, 2, 3, 4, 5, 6, 7}},
        {0, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 9, 9}},
        {12, true, std::vector<float>(12, 9)},
        {40, true, std::vector<float>(12, 9)},  // past the end: nothing written
    };
    for (const auto& c : cases) {
        MultiArray dst({12}, MultiArrayDataType::Float32);
        std::fill_n(dst.data<float>(), 12, 9.0f);
        memory.copyToArray(values, dst, c.offset, c.zero);
        for (int i = 0; i < 12; ++i) EXPECT_EQ(dst.value(i), c.expected[i]) << c.offset << " @" << i;
    }
    MultiArray shorter({8}, MultiArrayDataType::Float32);
    std::vector<float> three{1, 2, 3};
    memory.copyToArray(three, shorter, 2, true);
    EXPECT_EQ(shorter.value(4), 3.0);
    MultiArray ints({12}, MultiArrayDataType::Int32);
    memory.copyToArray(values, ints, 0, false);
    EXPECT_EQ(ints.value(0), 0.0);
}

TEST(FeatureProviders, ChainingPassesValuesWithoutCopying) {
    MultiArray wave({1, 4}, MultiArrayDataType::Float32), mask({1, 4}, MultiArrayDataType::Float32);
    ANEMemoryOptimizer memory;
    auto batch = memory.makeBatchProviders({wave, wave, wave}, {mask, mask});
    ASSERT_EQ(batch.size(), 2u);
    EXPECT_EQ(batch[0]->featureNames(), (std::set<std::string>{"mask", "waveform"}));

    ZeroCopyFeatureProvider out({{"encoder", ml::FeatureValue::fromMultiArray(wave)}});
    auto next = ZeroCopyFeatureProvider::chain(out, "encoder", "encoder_output");
    ASSERT_TRUE(next);
    EXPECT_EQ(next->featureNames(), (std::set<std::string>{"encoder_output"}));
    EXPECT_EQ(next->featureValue("encoder_output")->multiArrayValue().rawData(), wave.rawData());
    EXPECT_EQ(ZeroCopyFeatureProvider::chain(out, "missing", "x"), nullptr);

    auto chained = batch[0]->chained(out, "encoder", "embedding");
    ASSERT_TRUE(chained);
    EXPECT_EQ(chained->featureNames().size(), 3u);
    EXPECT_EQ(batch[0]->chained(out, "missing", "x"), nullptr);
}

TEST(MLMultiArrayUtils, FillAndCopyAcrossLayouts) {
    MultiArray f32({2, 3}, MultiArrayDataType::Float32);
    MLMultiArrayUtils::fill(f32, 2.5);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(f32.value(i), 2.5);
    MLMultiArrayUtils::fill(f32, 0);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(f32.value(i), 0.0);

    MultiArray i32({5}, MultiArrayDataType::Int32);
    MLMultiArrayUtils::fill(i32, 7);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(i32.data<int32_t>()[i], 7);

    MultiArray f16({3}, MultiArrayDataType::Float16);
    MLMultiArrayUtils::fill(f16, 1.5);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(f16.value(i), 1.5);

    // Padded layout: only elements change, the padding keeps its bytes.
    auto padded = ANEMemoryUtils::createAlignedArray({2, 3}, MultiArrayDataType::Float32, true);
    MLMultiArrayUtils::fill(padded, 4.0);
    EXPECT_EQ(padded.data<float>()[3], 0.0f);
    EXPECT_EQ(padded.data<float>()[16], 4.0f);

    for (int i = 0; i < 6; ++i) f32.setValue(i, i);
    MLMultiArrayUtils::copyValues(padded, f32);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(padded.value(i), i);
    MultiArray same({2, 3}, MultiArrayDataType::Float32);
    MLMultiArrayUtils::copyValues(same, f32);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(same.value(i), i);
    EXPECT_THROW(MLMultiArrayUtils::copyValues(MultiArray({7}, MultiArrayDataType::Float32), f32), ml::ModelError);
}

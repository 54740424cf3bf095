#include "speech/foundation/ml/Float16.h"
#include "speech/foundation/ml/MultiArray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

using namespace brannowick::ml;

TEST(MultiArray, ContiguousArrayIsZeroedAlignedAndRowMajor) {
    MultiArray a({2, 3, 4}, MultiArrayDataType::Float32);
    EXPECT_EQ(a.strides(), (std::vector<int64_t>{12, 4, 1}));
    EXPECT_EQ(a.count(), 24);
    EXPECT_EQ(a.byteLength(), 96u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a.rawData()) % 64, 0u);
    for (int64_t i = 0; i < a.count(); ++i) EXPECT_EQ(a.value(i), 0.0);
    a.setValue(13, 2.5); // index [1, 0, 1]
    const int64_t idx[] = {1, 0, 1};
    EXPECT_EQ(a.valueAt(idx), 2.5);
    EXPECT_EQ(a.data<float>()[13], 2.5f);
}

TEST(MultiArray, LinearIndexFollowsPaddedStrides) {
    auto a = MultiArray::withStrides({2, 10}, MultiArrayDataType::Int32, {16, 1});
    for (int64_t i = 0; i < a.count(); ++i) a.setValue(i, static_cast<double>(i));
    EXPECT_EQ(a.data<int32_t>()[16], 10); // element [1, 0] sits after the row's padding
    EXPECT_EQ(a.data<int32_t>()[25], 19);
    EXPECT_FALSE(a.isContiguous());
}

TEST(MultiArray, BadShapesAndOutOfBoundsViewsAreRefused) {
    MultiArray a({2, 16}, MultiArrayDataType::Float32);
    struct Case { int64_t offset; std::vector<int64_t> shape, strides; bool ok; };
    const Case cases[] = {
        {0, {2, 16}, {16, 1}, true},
        {1, {2, 16}, {16, 1}, false},
        {16, {16}, {1}, true},
        {17, {16}, {1}, false},
        {0, {33}, {1}, false},
        {0, {2, 16}, {1}, false},  // rank mismatch
        {0, {-1, 4}, {4, 1}, false},
        {-1, {4}, {1}, false},
        {0, {4}, {std::numeric_limits<int64_t>::max()}, false},
    };
    for (const auto& c : cases) {
        if (c.ok) EXPECT_NO_THROW(a.view(c.offset, c.shape, c.strides)) << c.offset;
        else EXPECT_THROW(a.view(c.offset, c.shape, c.strides), ModelError) << c.offset;
    }
    EXPECT_THROW(MultiArray({}, MultiArrayDataType::Float32), ModelError);
    EXPECT_THROW(a.value(32), ModelError);
    EXPECT_THROW(a.data<int32_t>(), ModelError);
}

TEST(MultiArray, ViewSharesStorageAndOutlivesSource) {
    MultiArray view;
    {
        MultiArray source({4, 4}, MultiArrayDataType::Float32);
        view = source.view(4, {4}, {1});
        source.setValue(5, 7.0);
    }
    // The source handle is gone; the view still owns the storage.
    EXPECT_EQ(view.value(1), 7.0);
    view.setValue(0, 3.0);
    EXPECT_EQ(view.value(0), 3.0);
}

TEST(Float16, ConversionMatchesReferenceOnRepresentativeValues) {
    struct Case { float in; uint16_t bits; };
    const Case cases[] = {
        {0.0f, 0x0000}, {-0.0f, 0x8000}, {1.0f, 0x3c00}, {-2.0f, 0xc000}, {65504.0f, 0x7bff},
        {65520.0f, 0x7c00}, {std::numeric_limits<float>::infinity(), 0x7c00}, {6.103515625e-05f, 0x0400},
        {5.9604645e-08f, 0x0001}, {2.98e-08f, 0x0000}, {0.33333334f, 0x3555}, {1.0009765625f, 0x3c01},
        {1.00048828125f, 0x3c00}, // halfway between 0x3c00 and 0x3c01: ties to even
    };
    for (const auto& c : cases) EXPECT_EQ(floatToHalf(c.in), c.bits) << c.in;
    EXPECT_TRUE(std::isnan(halfToFloat(floatToHalf(std::nanf("")))));
    // Every finite half survives a round trip through float.
    for (uint32_t h = 0; h < 0x10000; ++h) {
        if ((h & 0x7c00) == 0x7c00) continue;
        ASSERT_EQ(floatToHalf(halfToFloat(static_cast<uint16_t>(h))), h) << h;
    }
}

TEST(MultiArray, Float16ElementsConvertThroughAccessors) {
    MultiArray a({3}, MultiArrayDataType::Float16);
    a.setValue(0, 0.5);
    a.setValue(1, -3.25);
    EXPECT_EQ(a.data<uint16_t>()[0], 0x3800);
    EXPECT_EQ(a.value(1), -3.25);
}

TEST(MultiArray, Int32WritesSaturate) {
    MultiArray a({3}, MultiArrayDataType::Int32);
    a.setValue(0, 1e12);
    a.setValue(1, -1e12);
    a.setValue(2, std::nan(""));
    EXPECT_EQ(a.data<int32_t>()[0], std::numeric_limits<int32_t>::max());
    EXPECT_EQ(a.data<int32_t>()[1], std::numeric_limits<int32_t>::min());
    EXPECT_EQ(a.data<int32_t>()[2], 0);
}

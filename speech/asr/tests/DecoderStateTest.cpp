// Decoder state: fresh arrays, deep copies, adopted outputs, the blank-1024
// adapter, and the one place that stops the process.
#include "speech/asr/TdtDecoderState.h"
#include "speech/foundation/ANEMemoryUtils.h"

#include <gtest/gtest.h>

namespace brannowick {
namespace {

using ml::MultiArray;
using ml::MultiArrayDataType;

bool allEqual(const MultiArray& a, double v) {
    for (int64_t k = 0; k < a.count(); ++k)
        if (a.value(k) != v) return false;
    return true;
}

TEST(TdtDecoderState, FreshStateIsZeroWithNothingCarried) {
    for (int layers : {1, 2}) {
        const TdtDecoderState s(layers);
        EXPECT_EQ(s.hiddenState.shape(), (std::vector<int64_t>{layers, 1, 640}));
        EXPECT_EQ(s.cellState.shape(), (std::vector<int64_t>{layers, 1, 640}));
        EXPECT_EQ(s.hiddenState.dataType(), MultiArrayDataType::Float32);
        EXPECT_TRUE(allEqual(s.hiddenState, 0));
        EXPECT_TRUE(allEqual(s.cellState, 0));
        EXPECT_FALSE(s.lastToken || s.predictorOutput || s.timeJump);
    }
}

TEST(TdtDecoderState, DeepCopyOwnsItsArraysAndDropsTheCachedOutput) {
    TdtDecoderState s(2);
    s.hiddenState.setValue(3, 1.5);
    s.cellState.setValue(7, -2);
    s.lastToken = 42;
    s.timeJump = -3;
    s.predictorOutput = MultiArray({1, 640, 1}, MultiArrayDataType::Float32);
    TdtDecoderState copy = s.deepCopy();
    EXPECT_EQ(copy.lastToken, 42);
    EXPECT_EQ(copy.timeJump, -3);
    EXPECT_FALSE(copy.predictorOutput);
    EXPECT_EQ(copy.hiddenState.value(3), 1.5);
    EXPECT_EQ(copy.cellState.value(7), -2);
    copy.hiddenState.setValue(3, 9);
    EXPECT_EQ(s.hiddenState.value(3), 1.5);
    EXPECT_TRUE(s.predictorOutput);

    TdtDecoderState shared = s; // a plain copy shares the arrays
    shared.cellState.setValue(0, 4);
    EXPECT_EQ(s.cellState.value(0), 4);
}

TEST(TdtDecoderState, AdoptsOnlyTheOutputsPresent) {
    TdtDecoderState s(1);
    const MultiArray originalCell = s.cellState;
    MultiArray h({1, 1, 640}, MultiArrayDataType::Float32);
    h.setValue(0, 5);
    s.adoptOutputs(ml::DictionaryFeatureProvider({{"h_out", ml::FeatureValue::fromMultiArray(h)}, {"c_out", ml::FeatureValue::fromInt64(3)}}));
    EXPECT_EQ(s.hiddenState.value(0), 5);
    EXPECT_EQ(s.cellState.rawData(), originalCell.rawData());
}

TEST(TdtDecoderV2, ForcesBlank1024) {
    const ASRConfig& d = ASRConfig::defaultConfig();
    const TdtDecoderV2 adapted(d);
    EXPECT_EQ(adapted.config.tdtConfig().blankId, 1024);
    TdtConfig expected = d.tdtConfig();
    expected.blankId = 1024;
    EXPECT_EQ(adapted.config.tdtConfig(), expected);
    EXPECT_EQ(adapted.config.encoderHiddenSize(), d.encoderHiddenSize());
    EXPECT_EQ(adapted.config.streamingThreshold(), d.streamingThreshold());
    const TdtDecoderV2 again(adapted.config);
    EXPECT_EQ(again.config, adapted.config);
}

TEST(TdtDecoderState, InitialiserThrowsAndMakeStopsWhenMemoryIsMissing) {
    ANEMemoryUtils::setAllocationHook([](std::size_t) { return false; });
    EXPECT_THROW(TdtDecoderState(2), ANEMemoryUtils::ANEMemoryError);
    ANEMemoryUtils::setAllocationHook(nullptr);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            ANEMemoryUtils::setAllocationHook([](std::size_t) { return false; });
            (void)TdtDecoderState::make(2);
        },
        "Failed to allocate decoder state: ANE-aligned allocation failed");
    EXPECT_EQ(TdtDecoderState::make(1).hiddenState.shape()[0], 1);
}

} // namespace
} // namespace brannowick

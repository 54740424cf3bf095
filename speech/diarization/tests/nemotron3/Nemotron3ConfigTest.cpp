#include "speech/diarization/nemotron3/Nemotron3Config.h"

#include <gtest/gtest.h>

using namespace brannowick;

TEST(Nemotron3Config, PresetsByName) {
    const struct {
        const char* name;
        int64_t chunkLen;
        const char* file;
        bool split;
    } cases[] = {
        {"offline", 340, "Nemotron3Diarizer_offline.mlmodelc", false},
        {"verylow", 6, "Nemotron3Diarizer_verylow.mlmodelc", false},
        {"ultra", 3, "Nemotron3Diarizer_ultra.mlmodelc", false},
        {"fast-int8", 9, "Nemotron3Diarizer_fast_int8.mlmodelc", false},
        {"c128-split-int8", 128, "Nemotron3Diarizer_c128_split_int8.mlmodelc", true},
        {"fast32-split-w8a8", 32, "Nemotron3Diarizer_s32_split_w8a8.mlmodelc", true},
        {"c256-split", 256, "Nemotron3Diarizer_c256_split.mlmodelc", true},
    };
    for (const auto& c : cases) {
        const auto config = Nemotron3Config::preset(c.name);
        ASSERT_TRUE(config) << c.name;
        EXPECT_EQ(config->chunkLen, c.chunkLen) << c.name;
        EXPECT_EQ(config->modelFileName, c.file) << c.name;
        EXPECT_EQ(config->splitGraph, c.split) << c.name;
        EXPECT_EQ(config->hubSubdirectory(), c.split ? "split" : "monolithic/v2") << c.name;
        EXPECT_EQ(config->spkcacheLen, 264) << c.name;
        EXPECT_EQ(config->chunkLeftContext, 0) << c.name;
    }
    for (const char* unknown : {"veryLow", "Fast", "int8", "", "-int8", "fast-int8-int8x"})
        EXPECT_FALSE(Nemotron3Config::preset(unknown)) << unknown;
    EXPECT_EQ(Nemotron3Config::preset("fast-int8-int8")->modelFileName, "Nemotron3Diarizer_fast_int8_int8.mlmodelc");
}

TEST(Nemotron3Config, DerivedSizes) {
    const auto& fast = Nemotron3Config::fast();
    EXPECT_EQ(fast.chunkEncFrames(), 13);
    EXPECT_EQ(fast.chunkMelFrames(), 104);
    EXPECT_EQ(fast.packedFrames(), 317);
    EXPECT_NEAR(fast.chunkSeconds(), 0.72, 1e-12);
    EXPECT_NEAR(fast.latencySeconds(), 1.04, 1e-12);
    const auto& offline = Nemotron3Config::offline();
    EXPECT_EQ(offline.chunkEncFrames(), 380);
    EXPECT_EQ(offline.chunkMelFrames(), 3040);
    EXPECT_EQ(offline.packedFrames(), 684);
    EXPECT_NEAR(offline.latencySeconds(), 30.4, 1e-9);
    EXPECT_EQ(Nemotron3Config::veryLow().modelFileName, "Nemotron3Diarizer_verylow.mlmodelc");
    EXPECT_EQ(Nemotron3Config::efficient().fifoLen, 264);
    EXPECT_EQ(Nemotron3Config::fast128().spkcacheUpdatePeriod, 40);
    EXPECT_EQ(Nemotron3Config::maxIndex, 99999);
}

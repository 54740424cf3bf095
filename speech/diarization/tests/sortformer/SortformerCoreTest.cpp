#include "speech/diarization/sortformer/SortformerConfig.h"
#include "speech/diarization/sortformer/SortformerError.h"
#include "speech/diarization/sortformer/SortformerStateUpdater.h"
#include "speech/diarization/sortformer/SortformerTypes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace brannowick {
namespace {

using V = ModelNames::Sortformer::Variant;
const auto fp16 = ModelNames::Sortformer::ModelPrecision::fp16;

TEST(SortformerConfig, ClampsPresetsAndDerivedValues) {
    EXPECT_EQ(SortformerConfig::make(std::nullopt, fp16, 0, 1, 7, 40, 188, 31).chunkLen, 1);
    EXPECT_EQ(SortformerConfig::make(std::nullopt, fp16, 6, 1, 7, 40, 10, 31, 3).spkcacheLen, 16);
    EXPECT_EQ(SortformerConfig::make(std::nullopt, fp16, 6, 1, 7, 40, 188, 500).spkcacheUpdatePeriod, 46);
    EXPECT_EQ(SortformerConfig::make(std::nullopt, fp16, 6, 1, 7, 40, 188, 2).spkcacheUpdatePeriod, 6);
    for (auto v : ModelNames::Sortformer::kAllVariants) EXPECT_FLOAT_EQ(SortformerConfig::preset(v).frameDurationSeconds(), 0.08f);
    const auto def = SortformerConfig::defaultConfig();
    EXPECT_EQ(def.chunkMelFrames(), 48);
    EXPECT_EQ(def.chunkWithContextMelFrames(), 112);
    EXPECT_EQ(SortformerConfig::preset(V::highContextV2).chunkWithContextMelFrames(), 3048);
    EXPECT_FALSE(def.isCompatible(SortformerConfig::preset(V::highContextV2)));
    EXPECT_TRUE(def.isCompatible(SortformerConfig::preset(V::fastV2)));
    EXPECT_FALSE(SortformerConfig::preset(V::balancedV2).isCompatible(SortformerConfig::preset(V::fastV2)));
    EXPECT_EQ(SortformerConfig::preset(V::efficientV2_1).chunkLen, 25);
    EXPECT_EQ(SortformerConfig::preset(V::balancedV2_1).spkcacheUpdatePeriod, 144);
}

TEST(SortformerError, Descriptions) {
    EXPECT_STREQ(SortformerError::insufficientPredsLength("x").what(), "Insufficient preds length: x");
    EXPECT_STREQ(SortformerError::notInitialized().what(), "Sortformer diarizer not initialized. Call initialize() first.");
    EXPECT_STREQ(SortformerError::modelLoadFailed("Unsupported Sortformer configuration").what(),
                 "Failed to load Sortformer model: Unsupported Sortformer configuration");
}

TEST(SortformerFeatureLoader, ChunksWithContext) {
    const auto config = SortformerConfig::defaultConfig();
    SortformerFeatureLoader oneSecond(config, std::vector<float>(16000, 0.1f));
    EXPECT_EQ(oneSecond.featLength, 101);
    EXPECT_EQ(oneSecond.numChunks, 0);
    EXPECT_FALSE(oneSecond.next());

    SortformerFeatureLoader tenSeconds(config, std::vector<float>(160000, 0.1f));
    EXPECT_EQ(tenSeconds.featLength, 1001);
    EXPECT_EQ(tenSeconds.numChunks, 19);
    const auto first = tenSeconds.next();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->leftContext, 0);
    EXPECT_EQ(first->rightContext, 56);
    EXPECT_EQ(first->validLength, 104);
    EXPECT_EQ(first->features.size(), 104u * 128);
    const auto second = tenSeconds.next();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->leftContext, 8);
    EXPECT_EQ(second->features.size(), 112u * 128);
    int count = 2;
    while (tenSeconds.next()) ++count;
    EXPECT_EQ(count, 19);  // the last core lacking its right context is not produced

    SortformerFeatureLoader empty(config, std::vector<float>{});
    EXPECT_EQ(empty.featLength, 0);
    EXPECT_EQ(empty.featSeqLength, 1);
    EXPECT_FALSE(empty.next());
    StreamingUpdateResult result{std::vector<float>(24), {}, 4};
    EXPECT_EQ(result.confirmedFrameCount(), 6);
}

std::vector<float> embeddings(int64_t frames, float value = 0.5f) { return std::vector<float>(static_cast<std::size_t>(frames * 512), value); }
std::vector<float> predictions(int64_t frames, float value = 0.1f) { return std::vector<float>(static_cast<std::size_t>(frames * 4), value); }

TEST(SortformerStateUpdater, SplitsConfirmedAndTentative) {
    const auto config = SortformerConfig::defaultConfig();
    SortformerStateUpdater updater(config);
    SortformerStreamingState state(config);
    auto preds = predictions(14);
    for (int f = 0; f < 14; ++f) preds[static_cast<std::size_t>(f * 4)] = static_cast<float>(f);
    const auto result = updater.streamingUpdate(state, embeddings(14), preds, 1, 7);
    EXPECT_EQ(result.confirmedFrameCount(), 6);
    EXPECT_EQ(result.confirmed[0], 1.0f);
    EXPECT_EQ(result.confirmed[20], 6.0f);
    EXPECT_EQ(result.tentativeFrameCount(), 7);
    EXPECT_EQ(result.tentative[0], 7.0f);
    EXPECT_EQ(state.fifoLength, 6);
    EXPECT_EQ(state.fifoPreds->size(), 24u);
}

TEST(SortformerStateUpdater, RefusesShortOrInconsistentInput) {
    const auto config = SortformerConfig::defaultConfig();
    SortformerStateUpdater updater(config);
    SortformerStreamingState state(config);
    updater.streamingUpdate(state, embeddings(14), predictions(14), 1, 7);  // FIFO now holds 6 frames
    auto kindAndMessage = [&](std::vector<float> emb, std::vector<float> preds, int64_t lc, int64_t rc) {
        try {
            updater.streamingUpdate(state, emb, preds, lc, rc);
        } catch (const SortformerError& e) {
            return std::pair{e.kind(), e.message()};
        }
        return std::pair{SortformerError::Kind::invalidAudioData, std::string("no error")};
    };
    using K = SortformerError::Kind;
    EXPECT_EQ(kindAndMessage(embeddings(14), predictions(5), 1, 7),
              std::pair(K::insufficientPredsLength, std::string("Not enough predictions for FIFO in streaming update: 24 > 20")));
    // Covers the chunk's core but not its right context.
    EXPECT_EQ(kindAndMessage(embeddings(14), predictions(6 + 7 + 2), 1, 7),
              std::pair(K::insufficientPredsLength,
                        std::string("Not enough predictions for tentative predictions in streaming update: 80 > 60")));
    EXPECT_EQ(kindAndMessage(embeddings(14), predictions(6 + 3), 1, 7),
              std::pair(K::insufficientPredsLength, std::string("Not enough predictions for chunk in streaming update: 52 > 36")));
    EXPECT_EQ(kindAndMessage(embeddings(5), predictions(20), 1, 7).first, K::invalidState);
    auto zero = config;
    zero.numSpeakers = 0;
    SortformerStreamingState other(config);
    EXPECT_THROW(SortformerStateUpdater(zero).streamingUpdate(other, embeddings(14), predictions(14), 1, 7), SortformerError);
    EXPECT_EQ(state.fifoLength, 6);
}

TEST(SortformerStateUpdater, FifoOverflowMovesFramesAndLearnsSilence) {
    const auto config = SortformerConfig::defaultConfig();
    SortformerStateUpdater updater(config);
    SortformerStreamingState state(config);
    state.fifo = embeddings(38, 2.0f);
    state.fifoLength = 38;
    auto fifoPreds = predictions(38, 0.0475f);  // sums to 0.19: silent
    fifoPreds[0] = 0.2f;                        // frame 0 sums to 0.2: not silent
    fifoPreds[1] = fifoPreds[2] = fifoPreds[3] = 0.0f;
    auto preds = fifoPreds;
    const auto chunk = predictions(14, 0.9f);
    preds.insert(preds.end(), chunk.begin(), chunk.end());
    updater.streamingUpdate(state, embeddings(14), preds, 1, 7);
    EXPECT_EQ(state.spkcacheLength, 31);
    EXPECT_EQ(state.fifoLength, 13);
    EXPECT_EQ(state.silenceFrameCount, 30);
    EXPECT_FLOAT_EQ(state.meanSilenceEmbedding[0], 2.0f);
    EXPECT_FALSE(state.spkcachePreds);  // the cache has not overflowed yet
}

TEST(SortformerStateUpdater, HighContextFirstChunkCompressesTheCache) {
    const auto config = SortformerConfig::preset(V::highContextV2);
    SortformerStateUpdater updater(config);
    SortformerStreamingState state(config);
    const int64_t T = 340 + 40;
    std::vector<float> preds(static_cast<std::size_t>(T * 4), 0.01f);
    for (int64_t f = 0; f < T; ++f) preds[static_cast<std::size_t>(f * 4 + (f < 170 ? 0 : 1))] = 0.9f;
    std::vector<float> emb(static_cast<std::size_t>(T * 512));
    for (int64_t f = 0; f < T; ++f) emb[static_cast<std::size_t>(f * 512)] = static_cast<float>(f);
    updater.streamingUpdate(state, emb, preds, 0, 40);
    EXPECT_EQ(state.spkcacheLength, 188);
    EXPECT_EQ(state.spkcache.size(), 188u * 512);
    ASSERT_TRUE(state.spkcachePreds);
    EXPECT_EQ(state.fifoLength, 0);
    // Speakers 2 and 3 never exceed 0.5: only their silence slots, all zero predictions.
    int silent = 0;
    for (int64_t f = 0; f < 188; ++f) {
        float sum = 0;
        for (int s = 0; s < 4; ++s) sum += (*state.spkcachePreds)[static_cast<std::size_t>(f * 4 + s)];
        if (sum == 0) ++silent;
    }
    EXPECT_GE(silent, 4 * 3);
    // Speaker 0's chosen frames come first, in time order.
    EXPECT_LT(state.spkcache[0], state.spkcache[512]);
    EXPECT_LT(state.spkcache[512], 170.0f);
}

TEST(SortformerStateUpdater, ScoresHoldProbabilitiesAwayFromTheEnds) {
    SortformerStateUpdater updater(SortformerConfig::defaultConfig());
    const std::vector<float> p = {0.1f, 0.0f, 0.0f, 0.0f};
    const auto scores = updater.logPredScores(p, 1);
    const float b = std::log1p(-0.1f);
    EXPECT_NEAR(scores[0], std::log(0.25f) - b + 0.6931472f + b, 1e-6);
    std::vector<float> out(2);
    SortformerStateUpdater::vectorLog(std::vector<float>{1.0f, std::exp(2.0f)}, out);
    EXPECT_NEAR(out[1], 2.0f, 1e-6);
    EXPECT_NEAR(SortformerStateUpdater::sigmoid(std::vector<float>{0.0f})[0], 0.5f, 1e-7);
}

} // namespace
} // namespace brannowick

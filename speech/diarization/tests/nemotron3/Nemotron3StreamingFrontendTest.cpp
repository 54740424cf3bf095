#include "speech/diarization/nemotron3/Nemotron3StreamingFrontend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace brannowick;

namespace {

std::vector<float> speechLike(std::size_t n) {
    std::mt19937 rng(21);
    std::normal_distribution<float> noise(0.0f, 0.05f);
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = 0.3f * std::sin(0.05f * static_cast<float>(i)) + noise(rng);
    return v;
}

std::vector<Nemotron3FeatureChunk> stream(const std::vector<float>& audio, std::size_t piece) {
    Nemotron3StreamingFrontend frontend(Nemotron3Config::fast());
    std::vector<Nemotron3FeatureChunk> chunks;
    for (std::size_t i = 0; i < audio.size(); i += piece) {
        frontend.append(std::span<const float>(audio).subspan(i, std::min(piece, audio.size() - i)));
        while (auto c = frontend.nextChunk(false)) chunks.push_back(std::move(*c));
    }
    while (auto c = frontend.nextChunk(true)) chunks.push_back(std::move(*c));
    return chunks;
}

} // namespace

TEST(Nemotron3StreamingFrontend, FirstChunkWaitsForItsRightContext) {
    Nemotron3StreamingFrontend frontend(Nemotron3Config::fast());
    const auto audio = speechLike(28256);
    frontend.append(std::span<const float>(audio).first(16735));
    EXPECT_FALSE(frontend.nextChunk(false));
    frontend.append(std::span<const float>(audio).subspan(16735, 1));
    const auto first = frontend.nextChunk(false);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->length, 104);
    EXPECT_EQ(first->leftOffset, 0);
    EXPECT_EQ(first->rightOffset, 32);
    EXPECT_FALSE(frontend.nextChunk(false));
    frontend.append(std::span<const float>(audio).subspan(16736, 28256 - 16736 - 1));
    EXPECT_FALSE(frontend.nextChunk(false));
    frontend.append(std::span<const float>(audio).subspan(28255, 1));
    EXPECT_TRUE(frontend.nextChunk(false));
    EXPECT_LT(frontend.retainedSamples(), 1000);  // only what the next frame needs
}

TEST(Nemotron3StreamingFrontend, PiecesOfAnySizeGiveTheSameChunks) {
    const auto audio = speechLike(20000);
    const auto whole = stream(audio, audio.size());
    ASSERT_EQ(whole.size(), 2u);
    EXPECT_EQ(whole[1].length, 54);
    EXPECT_EQ(whole[1].leftOffset, 0);
    EXPECT_EQ(whole[1].rightOffset, 0);
    for (std::size_t piece : {1u, 160u, 1000u}) {
        const auto chunks = stream(audio, piece);
        ASSERT_EQ(chunks.size(), whole.size()) << piece;
        for (std::size_t i = 0; i < chunks.size(); ++i) {
            EXPECT_EQ(chunks[i].length, whole[i].length) << piece;
            EXPECT_EQ(chunks[i].rightOffset, whole[i].rightOffset) << piece;
            for (std::size_t k = 0; k < chunks[i].features.size(); ++k)
                ASSERT_NEAR(chunks[i].features[k], whole[i].features[k], 1e-4) << piece << " chunk " << i << " value " << k;
        }
    }
    Nemotron3StreamingFrontend empty(Nemotron3Config::fast());
    EXPECT_FALSE(empty.nextChunk(true));
}

TEST(Nemotron3StreamingFrontend, StreamedFramesMatchOneWholePass) {
    // 20,000 samples: 126 frames whether streamed or computed in one pass with pre-emphasis 0.97.
    const auto audio = speechLike(20000);
    const auto chunks = stream(audio, 777);
    auto mel = makeNemotron3Mel(0.97f);
    const auto whole = mel.computeFlat(audio, 0.0f, AudioMelSpectrogram::PaddingMode::center);
    ASSERT_EQ(whole.frameCount, 126);
    std::vector<float> streamed(chunks[0].features.begin(), chunks[0].features.begin() + 72 * 128);
    streamed.insert(streamed.end(), chunks[1].features.begin(), chunks[1].features.begin() + 54 * 128);
    ASSERT_EQ(streamed.size(), 126u * 128);
    for (std::size_t k = 0; k < streamed.size(); ++k) ASSERT_NEAR(streamed[k], whole.values[k], 1e-3) << k;

    Nemotron3FeatureLoader loader(Nemotron3Config::fast(), whole.values, 126, 126);
    const auto a = loader.next();
    const auto b = loader.next();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->length, 104);
    EXPECT_EQ(b->length, 54);
    EXPECT_FALSE(loader.next());
}

TEST(Nemotron3FeatureLoader, ChunksOfAShortRecording) {
    std::vector<float> features(101 * 128);
    for (std::size_t i = 0; i < features.size(); ++i) features[i] = static_cast<float>(i / 128);
    Nemotron3FeatureLoader loader(Nemotron3Config::fast(), features, 101, 101);
    const auto first = loader.next();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->length, 101);
    EXPECT_EQ(first->rightOffset, 29);
    EXPECT_EQ(first->features.size(), 104u * 128);
    EXPECT_EQ(first->features[103 * 128], 0.0f);  // padding after the valid frames
    const auto second = loader.next();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->length, 29);
    EXPECT_EQ(second->leftOffset, 0);
    EXPECT_EQ(second->rightOffset, 0);
    EXPECT_EQ(second->features[0], 72.0f);
    EXPECT_FALSE(loader.next());
    // A feature count beyond the stored frames never reads past them.
    Nemotron3FeatureLoader overstated(Nemotron3Config::fast(), std::vector<float>(10 * 128, 1.0f), 500, 500);
    const auto only = overstated.next();
    ASSERT_TRUE(only);
    EXPECT_EQ(only->length, 10);
    EXPECT_FALSE(overstated.next());
}

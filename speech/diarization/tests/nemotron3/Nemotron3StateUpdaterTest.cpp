#include "speech/diarization/nemotron3/Nemotron3Error.h"
#include "speech/diarization/nemotron3/Nemotron3StateUpdater.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace brannowick;

namespace {

// One chunk's model outputs: speaker (row mod 3) active in every row.
struct ChunkOutputs {
    std::vector<float> embeddings, predictions, highRes;
};

ChunkOutputs outputsFor(const Nemotron3Config& c, const Nemotron3StreamingState& state, int chunk) {
    const int64_t rows = state.spkcacheLength + state.fifoLength + c.chunkEncFrames();
    ChunkOutputs o;
    o.embeddings.assign(static_cast<std::size_t>(c.chunkEncFrames() * c.preEncoderDims), static_cast<float>(chunk));
    o.predictions.assign(static_cast<std::size_t>(rows * c.numSpeakers), 0.0f);
    for (int64_t r = 0; r < rows; ++r) o.predictions[static_cast<std::size_t>(r * c.numSpeakers + (r + chunk) % 3)] = 0.9f;
    o.highRes.assign(static_cast<std::size_t>(rows * c.upsampleFactor * c.numSpeakers), 0.25f);
    return o;
}

Nemotron3ChunkResult step(const Nemotron3StateUpdater& updater, const Nemotron3Config& c, Nemotron3StreamingState& state,
                          int chunk, int64_t encLength = -1) {
    const auto o = outputsFor(c, state, chunk);
    return updater.update(state, o.embeddings, encLength < 0 ? c.chunkEncFrames() : encLength, o.predictions, o.highRes,
                          c.chunkLeftContext, c.chunkRightContext);
}

std::vector<float> silence(const Nemotron3Config& c) { return std::vector<float>(static_cast<std::size_t>(c.preEncoderDims), -1.0f); }

} // namespace

TEST(Nemotron3StateUpdater, FifoFillsThenSpillsIntoTheCache) {
    const auto& c = Nemotron3Config::fast();
    Nemotron3StateUpdater updater(c, silence(c));
    Nemotron3StreamingState state(c);
    std::vector<int64_t> fifo;
    int64_t compressedAt = 0;
    for (int chunk = 1; chunk <= 40 && !compressedAt; ++chunk) {
        const auto result = step(updater, c, state, chunk);
        EXPECT_EQ(result.frameCount, 9 * 8);
        EXPECT_EQ(result.probabilities.size(), static_cast<std::size_t>(9 * 8 * 8));
        fifo.push_back(state.fifoLength);
        if (state.spkcacheCompressed) compressedAt = chunk;
        if (chunk == 5) {
            EXPECT_EQ(state.spkcacheLength, 40);
        }
    }
    EXPECT_EQ(std::vector<int64_t>(fifo.begin(), fifo.begin() + 9), (std::vector<int64_t>{9, 18, 27, 36, 5, 14, 23, 32, 1}));
    // The seventh pop takes the cache from 240 to 280 rows: compressed back to 264.
    EXPECT_EQ(state.spkcacheLength, 264);
    EXPECT_GT(compressedAt, 0);
}

TEST(Nemotron3StateUpdater, LowPresetPopsItsUpdatePeriod) {
    const auto& c = Nemotron3Config::low();
    Nemotron3StateUpdater updater(c, silence(c));
    Nemotron3StreamingState state(c);
    for (int chunk = 1; chunk <= 29; ++chunk) step(updater, c, state, chunk);
    EXPECT_EQ(state.fifoLength, 261);
    EXPECT_EQ(state.spkcacheLength, 0);
    step(updater, c, state, 30);
    EXPECT_EQ(state.spkcacheLength, 222);
    EXPECT_EQ(state.fifoLength, 270 - 222);
}

TEST(Nemotron3StateUpdater, AChunkWithoutCoreFramesMovesTheFifoIntoTheCache) {
    const auto& c = Nemotron3Config::fast();
    Nemotron3StateUpdater updater(c, silence(c));
    Nemotron3StreamingState state(c);
    step(updater, c, state, 1);
    step(updater, c, state, 2);
    const auto result = step(updater, c, state, 3, 0);
    EXPECT_EQ(result.frameCount, 0);
    EXPECT_EQ(state.fifoLength, 0);
    EXPECT_EQ(state.spkcacheLength, 18);
}

TEST(Nemotron3StateUpdater, ScoresOfSingleAndOverlappedSpeech) {
    const auto& c = Nemotron3Config::fast();
    Nemotron3StateUpdater updater(c, silence(c));
    std::vector<float> p(3 * 8, 0.0f);
    p[0] = 0.9f;           // row 0: speaker 0 alone
    p[8] = 0.6f;           // row 1: speaker 0 at 0.6
    p[16] = p[17] = 0.9f;  // row 2: speakers 0 and 1 together
    const auto s = updater.scores(p, 3);
    EXPECT_NEAR(s[0], 0.5878f, 1e-4);
    EXPECT_NEAR(s[8], 0.1823f, 1e-4);
    EXPECT_NEAR(s[16], -0.7985f, 1e-4);
    EXPECT_NEAR(s[17], -0.7985f, 1e-4);
}

TEST(Nemotron3StateUpdater, CompressionKeepsEverySpeakerInOrderWithSilence) {
    const auto& c = Nemotron3Config::fast();
    const auto sil = silence(c);
    Nemotron3StateUpdater updater(c, sil);
    const int64_t V = 300, S = 8, D = c.preEncoderDims;
    std::vector<float> E(static_cast<std::size_t>(V * D)), p(static_cast<std::size_t>(V * S), 0.0f);
    for (int64_t t = 0; t < V; ++t) {
        std::fill(E.begin() + t * D, E.begin() + (t + 1) * D, static_cast<float>(t));
        if (t % 3 != 2) p[static_cast<std::size_t>(t * S + t % 3)] = 0.95f;  // speakers 0 and 1; speaker 2 never above 0.5
    }
    const auto out = updater.compress(E, p, V);
    ASSERT_EQ(out.embeddings.size(), static_cast<std::size_t>(264 * D));
    ASSERT_EQ(out.predictions.size(), static_cast<std::size_t>(264 * S));
    int64_t silenceRows = 0, previousFrame = -1, previousSpeaker = -1;
    for (int64_t i = 0; i < 264; ++i) {
        const float first = out.embeddings[static_cast<std::size_t>(i * D)];
        if (first == -1.0f) {
            ++silenceRows;
            continue;
        }
        const auto t = static_cast<int64_t>(first);
        const int64_t speaker = t % 3;
        EXPECT_NE(speaker, 2);
        if (speaker == previousSpeaker) {
            EXPECT_GT(t, previousFrame);  // input order within a speaker
        }
        previousSpeaker = speaker;
        previousFrame = t;
    }
    EXPECT_GE(silenceRows, 8);  // at least one silence row per speaker
}

TEST(Nemotron3StateUpdater, ShortOutputsAreRefusedAndChangeNothing) {
    const auto& c = Nemotron3Config::fast();
    Nemotron3StateUpdater updater(c, silence(c));
    Nemotron3StreamingState state(c);
    step(updater, c, state, 1);
    const auto before = state.fifo;
    auto o = outputsFor(c, state, 2);
    o.predictions.resize(18 * 8 - 1);  // FIFO 9 + core 9 rows are read
    EXPECT_THROW(updater.update(state, o.embeddings, 13, o.predictions, o.highRes, 0, 4), Nemotron3Error);
    EXPECT_EQ(state.fifoLength, 9);
    EXPECT_EQ(state.fifo, before);
    EXPECT_THROW(Nemotron3StateUpdater(c, std::vector<float>(10)), Nemotron3Error);
    EXPECT_STREQ(Nemotron3Error::invalidState("x").what(), "Invalid Nemotron 3 diarization state: x");
}

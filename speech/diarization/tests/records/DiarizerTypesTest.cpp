#include "speech/diarization/DiarizerError.h"
#include "speech/diarization/DiarizerTypes.h"
#include "speech/diarization/offline/AudioValidation.h"
#include "speech/diarization/offline/EmbeddingMath.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

using namespace brannowick;

TEST(DiarizerConfig, DefaultHoldsTheDocumentedValues) {
    const DiarizerConfig expected{0.7f, 1.0f, 2.0f, 0.5f, -1, 10.0f, false, 10.0f, 0.0f};
    EXPECT_EQ(DiarizerConfig::defaultConfig(), expected);
}

TEST(PipelineTimings, TotalsPercentagesAndBottleneck) {
    const PipelineTimings t(1, 0, 2, 0, 0, 1);
    EXPECT_DOUBLE_EQ(t.totalProcessingSeconds, 4);
    EXPECT_DOUBLE_EQ(t.totalInferenceSeconds, 2);
    const auto percent = t.stagePercentages();
    EXPECT_DOUBLE_EQ(percent.at("Model Compilation"), 25);
    EXPECT_DOUBLE_EQ(percent.at("Audio Loading"), 0);
    EXPECT_DOUBLE_EQ(percent.at("Segmentation"), 50);
    EXPECT_DOUBLE_EQ(percent.at("Embedding Extraction"), 0);
    EXPECT_DOUBLE_EQ(percent.at("Speaker Clustering"), 0);
    EXPECT_DOUBLE_EQ(percent.at("Post Processing"), 25);
    EXPECT_EQ(t.bottleneckStage(), "Segmentation");

    EXPECT_TRUE(PipelineTimings(0, 0, 0, 0, 0, 0).stagePercentages().empty());
    EXPECT_EQ(PipelineTimings(0, 0, 0, 0, 0, 0).bottleneckStage(), "Model Compilation");
    // Ties go to the earlier stage; NaN never wins.
    EXPECT_EQ(PipelineTimings(0, 0, 3, 3, 0, 0).bottleneckStage(), "Segmentation");
    EXPECT_EQ(PipelineTimings(1, 0, std::nan(""), 0, 0, 0).bottleneckStage(), "Model Compilation");
    EXPECT_EQ(PipelineTimings(0, std::nan(""), 0, 0, 2, 0).bottleneckStage(), "Speaker Clustering");
    EXPECT_TRUE(PipelineTimings(-1, 0, 0, 0, 0, 0).stagePercentages().empty());
}

TEST(PipelineTimings, DecodingKeepsStoredTotals) {
    nlohmann::json j = PipelineTimings(1, 0, 2, 0, 0, 1);
    EXPECT_EQ(j.size(), 8u);
    j["totalProcessingSeconds"] = 99;
    const auto decoded = j.get<PipelineTimings>();
    EXPECT_DOUBLE_EQ(decoded.totalProcessingSeconds, 99);
    EXPECT_DOUBLE_EQ(decoded.segmentationSeconds, 2);
    nlohmann::json missing = j;
    missing.erase("audioLoadingSeconds");
    EXPECT_THROW(missing.get<PipelineTimings>(), nlohmann::json::exception);
}

TEST(ChunkEmbedding, RoundTripsWithItsKeys) {
    const ChunkEmbedding c{"3", 4, 1, 8.0, 18.0, {0.5f, -0.5f}, {1.0, 2.0}};
    const nlohmann::json j = c;
    for (const char* key : {"speakerId", "chunkIndex", "speakerIndex", "startTimeSeconds", "endTimeSeconds",
                            "embedding256", "rho128"})
        EXPECT_TRUE(j.contains(key)) << key;
    const auto back = j.get<ChunkEmbedding>();
    EXPECT_EQ(back.speakerId, "3");
    EXPECT_EQ(back.chunkIndex, 4);
    EXPECT_EQ(back.embedding256, c.embedding256);
    EXPECT_EQ(back.rho128, c.rho128);
}

TEST(TimedSpeakerSegment, DurationAndFreshIds) {
    const TimedSpeakerSegment a("1", {}, 2.5f, 4.0f, 1.0f);
    const TimedSpeakerSegment b("1", {}, 2.5f, 4.0f, 1.0f);
    EXPECT_FLOAT_EQ(a.durationSeconds(), 1.5f);
    EXPECT_NE(a.id, b.id);
}

TEST(DiarizerError, DescriptionsOfEveryCase) {
    const struct {
        DiarizerError error;
        const char* text;
    } cases[] = {
        {DiarizerError::processingFailed("x"), "Processing failed: x"},
        {DiarizerError::notInitialized(), "Diarization system not initialized. Call initialize() first."},
        {DiarizerError::modelDownloadFailed(), "Failed to download required models."},
        {DiarizerError::modelCompilationFailed(), "Failed to compile CoreML models."},
        {DiarizerError::embeddingExtractionFailed(), "Failed to extract speaker embedding from audio."},
        {DiarizerError::invalidAudioData(), "Invalid audio data provided."},
        {DiarizerError::memoryAllocationFailed(), "Failed to allocate ANE-aligned memory."},
        {DiarizerError::invalidArrayBounds(), "Array bounds exceeded for zero-copy view."},
    };
    for (const auto& c : cases) EXPECT_EQ(c.error.errorDescription(), c.text);
    EXPECT_EQ(DiarizerError::processingFailed("x").message(), "x");
}

TEST(AudioValidation, IssuesInOrder) {
    struct Case {
        const char* name;
        std::vector<float> samples;
        std::vector<std::string> issues;
    };
    const std::vector<Case> cases = {
        {"empty", {}, {"Audio too short (minimum 1 second)", "No audio data", "Audio too quiet or silent"}},
        {"15999 loud", std::vector<float>(15999, 0.5f), {"Audio too short (minimum 1 second)"}},
        {"16000 loud", std::vector<float>(16000, 0.01f), {}},
        {"ten seconds of silence", std::vector<float>(160000, 0.0f), {"Audio too quiet or silent"}},
    };
    for (const auto& c : cases) {
        const auto result = AudioValidation::validate(c.samples);
        EXPECT_EQ(result.issues, c.issues) << c.name;
        EXPECT_EQ(result.isValid, c.issues.empty()) << c.name;
        EXPECT_FLOAT_EQ(result.durationSeconds, static_cast<float>(c.samples.size()) / 16000.0f) << c.name;
    }
}

TEST(EmbeddingMath, ValidityAndNormalisation) {
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(isValidEmbedding(std::vector<float>{}));
    EXPECT_FALSE(isValidEmbedding(std::vector<float>{1.0f, inf}));
    EXPECT_FALSE(isValidEmbedding(std::vector<float>{1.0f, std::nanf("")}));
    EXPECT_FALSE(isValidEmbedding(std::vector<float>{0.1f, 0.0f}));
    EXPECT_TRUE(isValidEmbedding(std::vector<float>{0.1f, 0.01f}));

    EXPECT_TRUE(l2Normalize(std::vector<float>{}).empty());
    EXPECT_EQ(l2Normalize(std::vector<float>{0, 0, 0}), (std::vector<float>{0, 0, 0}));
    const auto unit = l2Normalize(std::vector<float>{3, 4});
    EXPECT_FLOAT_EQ(unit[0], 0.6f);
    EXPECT_FLOAT_EQ(unit[1], 0.8f);
}

TEST(EmbeddingMath, LogSumExpRunsAndCosineMatch) {
    EXPECT_EQ(logSumExp(std::vector<float>{}), -std::numeric_limits<float>::infinity());
    EXPECT_NEAR(logSumExp(std::vector<float>{1000, 1000}), 1000 + std::log(2.0f), 1e-3);

    const std::vector<int> counts = {1, 1, 1, 2, 1, 1, 0, 1};
    const std::vector<std::vector<double>> votes = {{0}, {}, {0, 0}, {0}, {0}, {1}, {0}, {0}};
    EXPECT_EQ(findZeroVoteRuns(counts, votes, 0.5, 1.0), (std::vector<FrameRange>{{0, 3}}));
    EXPECT_EQ(findZeroVoteRuns(counts, votes, 0.5, 0.5), (std::vector<FrameRange>{{0, 3}, {4, 5}, {7, 8}}));
    EXPECT_TRUE(findZeroVoteRuns(counts, votes, 0.0, 0.0).empty());

    const std::vector<double> e = {1, 0};
    const auto match = bestCosineMatch(e, {{0, 1}, {2, 0}, {1, 0}});
    ASSERT_TRUE(match);
    EXPECT_EQ(match->first, 1);  // the first of the equal best
    EXPECT_DOUBLE_EQ(match->second[2], 1.0);
    EXPECT_FALSE(bestCosineMatch(e, {{0, 0}}));
    EXPECT_FALSE(bestCosineMatch(e, {{1, 0, 0}}));
    EXPECT_FALSE(bestCosineMatch(std::vector<double>{std::nan("")}, {{1}}));
}

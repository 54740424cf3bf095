#include "speech/diarization/offline/OfflineDiarizerConfig.h"
#include "speech/diarization/offline/OfflineDiarizerTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace brannowick {
namespace {

using Kind = OfflineDiarizationError::Kind;

struct ValidationCase {
    const char* name;
    std::function<void(OfflineDiarizerConfig&)> change;
    Kind kind;
    const char* message;  // the error's payload
};

TEST(OfflineDiarizerConfig, DefaultsPassAndDeriveWindowAndStep) {
    const auto& config = OfflineDiarizerConfig::defaultConfig();
    EXPECT_NO_THROW(config.validate());
    EXPECT_EQ(config.segmentation.windowSamples(), 160000);
    EXPECT_EQ(config.segmentation.stepSamples(), 32000);
    auto tiny = config;
    tiny.segmentation.stepRatio = 1e-9;
    EXPECT_EQ(tiny.segmentation.stepSamples(), 1);
    tiny.segmentation.windowDurationSeconds = 0;
    EXPECT_EQ(tiny.segmentation.stepSamples(), 1);
}

TEST(OfflineDiarizerConfig, ValidateReportsTheFirstBadField) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<ValidationCase> cases = {
        {"threshold 0", [](auto& c) { c.clustering.threshold = 0; }, Kind::invalidConfiguration,
         "clustering.threshold must be within (0, 2], got 0.0"},
        {"threshold above 2", [](auto& c) { c.clustering.threshold = 2.0000001; }, Kind::invalidConfiguration,
         "clustering.threshold must be within (0, 2], got 2.0000001"},
        {"threshold NaN", [nan](auto& c) { c.clustering.threshold = nan; }, Kind::invalidConfiguration,
         "clustering.threshold must be within (0, 2], got nan"},
        {"Fb 0", [](auto& c) { c.clustering.warmStartFb = 0; }, Kind::invalidConfiguration,
         "clustering warm-start Fa/Fb must be positive (Fa=0.07, Fb=0.0)"},
        {"window negative before rate", [](auto& c) { c.segmentation.windowDurationSeconds = -1; c.segmentation.sampleRate = 0; },
         Kind::invalidConfiguration, "segmentation.windowDurationSeconds must be positive, got -1.0"},
        {"rate 0", [](auto& c) { c.segmentation.sampleRate = 0; }, Kind::invalidConfiguration, "sampleRate must be positive"},
        {"step 0", [](auto& c) { c.segmentation.stepRatio = 0; }, Kind::invalidConfiguration,
         "segmentation.stepRatio must be within (0, 1], got 0.0"},
        {"batch 0", [](auto& c) { c.embedding.batchSize = 0; }, Kind::invalidBatchSize, "embeddingBatchSize must be > 0"},
        {"batch 33", [](auto& c) { c.embedding.batchSize = 33; }, Kind::invalidBatchSize,
         "embeddingBatchSize must be <= 32 to fit PLDA batch limits"},
        {"iterations 0", [](auto& c) { c.vbx.maxIterations = 0; }, Kind::invalidConfiguration,
         "maxVBxIterations must be > 0, got 0"},
        {"tolerance 0", [](auto& c) { c.vbx.convergenceTolerance = 0; }, Kind::invalidConfiguration,
         "convergenceTolerance must be positive"},
        {"min segment", [](auto& c) { c.embedding.minSegmentDurationSeconds = -0.1; }, Kind::invalidConfiguration,
         "embedding.minSegmentDuration must be >= 0"},
        {"gap", [](auto& c) { c.postProcessing.minGapDurationSeconds = -1; }, Kind::invalidConfiguration,
         "minGapDuration must be >= 0"},
        {"zero vote", [](auto& c) { c.zeroVoteReembed.minDurationSeconds = -0.5; }, Kind::invalidConfiguration,
         "zeroVoteReembed.minDurationSeconds must be >= 0, got -0.5"},
        {"on", [](auto& c) { c.segmentation.minDurationOn = -1; }, Kind::invalidConfiguration,
         "segmentation.minDurationOn must be >= 0"},
        {"off", [](auto& c) { c.segmentation.minDurationOff = -1; }, Kind::invalidConfiguration,
         "segmentation.minDurationOff must be >= 0"},
        {"onset before offset", [](auto& c) { c.segmentation.speechOnsetThreshold = 1.5f; c.segmentation.speechOffsetThreshold = 2; },
         Kind::invalidConfiguration, "speechOnsetThreshold must be within [0, 1], got 1.5"},
        {"offset above onset", [](auto& c) { c.segmentation.speechOffsetThreshold = 0.6f; }, Kind::invalidConfiguration,
         "speechOffsetThreshold must be within [0, speechOnsetThreshold], got 0.6"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        auto config = OfflineDiarizerConfig::defaultConfig();
        test.change(config);
        try {
            config.validate();
            ADD_FAILURE() << "no error";
        } catch (const OfflineDiarizationError& error) {
            EXPECT_EQ(error.kind(), test.kind);
            EXPECT_EQ(error.message(), test.message);
        }
    }
}

TEST(OfflineDiarizerConfig, BoundaryValuesPass) {
    auto config = OfflineDiarizerConfig::defaultConfig();
    config.clustering.threshold = 2;
    config.segmentation.stepRatio = 1;
    config.embedding.batchSize = 32;
    config.segmentation.speechOffsetThreshold = config.segmentation.speechOnsetThreshold;
    EXPECT_NO_THROW(config.validate());
}

TEST(OfflineDiarizerConfig, SpeakerCountAndBoundsReplaceEachOther) {
    auto bounded = OfflineDiarizerConfig::defaultConfig().withSpeakerBounds(2, 4);
    auto counted = bounded.withSpeakerCount(3);
    EXPECT_EQ(counted.clustering.numSpeakers, 3);
    EXPECT_FALSE(counted.clustering.minSpeakers);
    EXPECT_FALSE(counted.clustering.maxSpeakers);
    auto back = counted.withSpeakerBounds(std::nullopt, 5);
    EXPECT_FALSE(back.clustering.numSpeakers);
    EXPECT_FALSE(back.clustering.minSpeakers);
    EXPECT_EQ(back.clustering.maxSpeakers, 5);
}

TEST(OfflineDiarizerConfig, FlatFormFixesTheRest) {
    auto config = OfflineDiarizerConfig::fromFlat(0.5, 0.1, 0.9, 5.0, 8000, 0.5, 0.6f, 0.4f, 0.1, 0.2, 16, false, 0.5,
                                                  OfflineDiarizerConfig::EmbeddingSkipStrategy::maskSimilarity(0.9f), 10,
                                                  1e-3, 0.2, false, std::string("/tmp/x.json"));
    EXPECT_EQ(config.segmentation.windowSamples(), 40000);
    EXPECT_EQ(config.clusteringThreshold(), 0.5);
    EXPECT_EQ(config.embeddingSkipStrategy().kind, OfflineDiarizerConfig::EmbeddingSkipStrategy::Kind::maskSimilarity);
    EXPECT_TRUE(config.clustering.constrainedAssignment);
    EXPECT_FALSE(config.zeroVoteReembed.enabled);
    EXPECT_EQ(config.zeroVoteReembed.minDurationSeconds, 0.4);
    EXPECT_EQ(config.embeddingsPath(), "/tmp/x.json");
    config.minGapDuration() = 0.3;
    EXPECT_EQ(config.postProcessing.minGapDurationSeconds, 0.3);
}

TEST(OfflineDiarizationError, Descriptions) {
    EXPECT_STREQ(OfflineDiarizationError::modelNotLoaded("x").what(), "Model not loaded: x");
    EXPECT_STREQ(OfflineDiarizationError::exportFailed("y").what(), "Failed to export data: y");
    EXPECT_STREQ(OfflineDiarizationError::noSpeechDetected().what(), "No speech detected in audio");
}

TEST(VBxOutput, ClusterCounts) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::vector<std::vector<double>> gamma;
        std::vector<double> pi;
        int64_t numClusters;
        int64_t assigned;
    };
    const std::vector<Case> cases = {
        {{{0.2, 0.8}, {0.5, 0.5}, {0.9, 0.1}}, {}, 2, 2},
        {{}, {0.5, 0.0000001, 0.5}, 3, 2},
        {{}, {}, 4, 4},
        {{{}, {}}, {0.3, 0.7}, 2, 2},
        {{{nan, 1.0}, {0.1, nan}}, {}, 2, 1},
    };
    for (const auto& c : cases) {
        VBxOutput out;
        out.gamma = c.gamma;
        out.pi = c.pi;
        out.numClusters = c.numClusters;
        EXPECT_EQ(out.assignedClusterCount(), c.assigned);
    }
}

} // namespace
} // namespace brannowick

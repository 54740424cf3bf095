#include "speech/diarization/offline/OfflineReconstruction.h"
#include "speech/diarization/tests/records/LogCapture.h"

#include <gtest/gtest.h>

#include <limits>

namespace brannowick {
namespace {

using Rows = std::vector<std::vector<float>>;

OfflineDiarizerConfig plainConfig() {
    auto config = OfflineDiarizerConfig::defaultConfig();
    config.embedding.minSegmentDurationSeconds = 0;
    config.postProcessing.minGapDurationSeconds = 0;
    config.postProcessing.exclusiveSegments = false;
    return config;
}

SegmentationOutput output(std::vector<Rows> windows, std::vector<double> offsets, double frameDuration) {
    SegmentationOutput out;
    out.numChunks = static_cast<int64_t>(windows.size());
    out.numFrames = windows.empty() ? 0 : static_cast<int64_t>(windows[0].size());
    out.numSpeakers = 3;
    out.speakerWeights = std::move(windows);
    out.chunkOffsets = std::move(offsets);
    out.frameDuration = frameDuration;
    return out;
}

TEST(OfflineReconstruction, DegenerateInputGivesNothing) {
    OfflineReconstruction reconstruction(plainConfig());
    const std::vector<std::vector<double>> centroids = {{1.0}};
    for (double d : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        EXPECT_TRUE(reconstruction.reconstruct(output({{{1, 0, 0}}}, {0}, d), {{0}}, centroids, std::nullopt).empty());
    // A frame duration so small that the recording's grid cannot be sized is refused before allocating it.
    test::LogCapture capture;
    EXPECT_TRUE(reconstruction.reconstruct(output({{{1, 0, 0}}, {{1, 0, 0}}}, {0, 600}, 1e-9), {{0}, {0}}, centroids,
                                           std::nullopt).empty());
    EXPECT_TRUE(capture.contains("Reconstruction refused"));
    EXPECT_TRUE(reconstruction.reconstruct(output({}, {}, 0.1), {}, centroids, std::nullopt).empty());
}

TEST(OfflineReconstruction, OverlappingWindowsRoundTheSpeakerCountToEven) {
    OfflineReconstruction reconstruction(plainConfig());
    const std::vector<std::vector<double>> centroids = {{1.0, 0.0}, {0.0, 1.0}};
    // Both windows land on global frame 0: one marks cluster 0 active, one not. 0.5 rounds to 0.
    auto none = reconstruction.reconstruct(output({{{1, 0, 0}}, {{0, 0, 0}}}, {0, 0}, 1.0), {{0}, {0}}, centroids,
                                           std::nullopt);
    EXPECT_TRUE(none.empty());
    // 3 over 2 (1.5) rounds to 2: clusters 0 and 1 selected.
    auto two = reconstruction.reconstruct(output({{{1, 1, 0}}, {{1, 0, 0}}}, {0, 0}, 1.0), {{0, 1}, {0, 1}}, centroids,
                                          std::nullopt);
    ASSERT_EQ(two.size(), 2u);
    // 5 over 2 (2.5) also rounds to 2.
    auto alsoTwo = reconstruction.reconstruct(output({{{1, 1, 1}}, {{1, 1, 0}}}, {0, 0}, 1.0), {{0, 1}, {0, 1}},
                                              centroids, std::nullopt);
    EXPECT_EQ(alsoTwo.size(), 2u);
}

TEST(OfflineReconstruction, SelectionFallsBackToLowClustersAndReembeds) {
    test::LogCapture capture;
    auto config = plainConfig();
    const std::vector<std::vector<double>> centroids = {{1, 0}, {0, 1}, {1, 1}, {-1, 0}};
    // Speaker count 2, only cluster 3 active: clusters 3 and 0.
    auto selected = OfflineReconstruction(config).reconstruct(output({{{1, 1, 0}}}, {0}, 1.0), {{3, -2}}, centroids,
                                                              std::nullopt);
    ASSERT_EQ(selected.size(), 2u);
    EXPECT_EQ(selected[0].speakerId, "S1");
    EXPECT_EQ(selected[1].speakerId, "S4");
    EXPECT_EQ(selected[1].embedding, (std::vector<float>{-1, 0}));

    // One speaker without a cluster over 5 frames of 0.1 s: tie-break cluster 0, unless re-embedded.
    const auto seg = output({Rows(5, {1, 0, 0})}, {0}, 0.1);
    auto tieBreak = OfflineReconstruction(config).reconstruct(seg, {{-2}}, centroids, std::nullopt);
    ASSERT_EQ(tieBreak.size(), 1u);
    EXPECT_EQ(tieBreak[0].speakerId, "S1");

    config.zeroVoteReembed.enabled = true;
    double seenStart = -1, seenEnd = -1;
    OfflineReconstruction::SpanEmbedder embedder = [&](double start, double end) -> std::optional<std::vector<float>> {
        seenStart = start;
        seenEnd = end;
        return std::vector<float>{0.1f, 1.0f};
    };
    auto reembedded = OfflineReconstruction(config).reconstruct(seg, {{-2}}, centroids, embedder);
    ASSERT_EQ(reembedded.size(), 1u);
    EXPECT_EQ(reembedded[0].speakerId, "S2");
    EXPECT_DOUBLE_EQ(seenStart, 0.0);
    EXPECT_NEAR(seenEnd, 0.5, 1e-12);
    EXPECT_TRUE(capture.contains("Zero-vote re-embed [0.00s–0.50s]: assigned S2 (cosines [0.100, 0.995, 0.774, -0.100])"));

    OfflineReconstruction::SpanEmbedder failing = [](double, double) -> std::optional<std::vector<float>> { return std::nullopt; };
    auto kept = OfflineReconstruction(config).reconstruct(seg, {{-2}}, centroids, failing);
    EXPECT_EQ(kept[0].speakerId, "S1");
    EXPECT_TRUE(capture.contains("Zero-vote re-embed [0.00s–0.50s]: embedding failed; keeping tie-break assignment"));
}

TEST(OfflineReconstruction, NoCentroidsGiveOneSpeakerWithoutEmbedding) {
    auto segments = OfflineReconstruction(plainConfig()).reconstruct(output({Rows(4, {1, 1, 0})}, {0}, 0.5), {{0, 1}},
                                                                     {}, std::nullopt);
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0].speakerId, "S1");
    EXPECT_TRUE(segments[0].embedding.empty());
    EXPECT_FLOAT_EQ(segments[0].endTimeSeconds, 2.0f);
}

TimedSpeakerSegment segment(const char* id, float start, float end, float quality) {
    return TimedSpeakerSegment(id, {1.0f}, start, end, quality);
}

TEST(OfflineReconstruction, MergeFilterAndExclusive) {
    OfflineReconstruction defaults(OfflineDiarizerConfig::defaultConfig());
    auto merged = defaults.mergeAdjacentSegments({segment("S1", 0, 2, 0.5f), segment("S1", 2.05f, 3.05f, 0.8f)}, 0.1);
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_NEAR(merged[0].qualityScore, 0.6, 1e-6);
    EXPECT_FLOAT_EQ(merged[0].endTimeSeconds, 3.05f);
    // Another speaker in between prevents the merge.
    EXPECT_EQ(defaults.mergeAdjacentSegments({segment("S1", 0, 1, 1), segment("S2", 1, 2, 1), segment("S1", 2, 3, 1)}, 0.1)
                  .size(),
              3u);
    // A 0.8 s segment is dropped; an overlapping one is trimmed, or dropped below 1 s.
    auto filtered = defaults.filterShortSegments({segment("S1", 0, 0.8f, 1), segment("S1", 1, 4, 1),
                                                  segment("S2", 3, 6, 0.9f), segment("S3", 5.5f, 6.5f, 1)});
    ASSERT_EQ(filtered.size(), 2u);
    EXPECT_FLOAT_EQ(filtered[1].startTimeSeconds, 4.0f);
    EXPECT_NEAR(filtered[1].qualityScore, 0.6, 1e-6);  // two thirds of 0.9
}

TEST(OfflineReconstruction, SpeakerDatabaseIsTheMeanEmbedding) {
    auto db = OfflineReconstruction::buildSpeakerDatabase(
        {TimedSpeakerSegment("S1", {1, 3}, 0, 1, 1), TimedSpeakerSegment("S1", {3, 5}, 1, 2, 1),
         TimedSpeakerSegment("S2", {2, 2}, 2, 3, 1)});
    EXPECT_EQ(db["S1"], (std::vector<float>{2, 4}));
    EXPECT_EQ(db["S2"], (std::vector<float>{2, 2}));
}

} // namespace
} // namespace brannowick

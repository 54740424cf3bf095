#include "speech/diarization/offline/OfflineDiarizerManager.h"
#include "speech/diarization/tests/offline/FakeOfflineModels.h"
#include "speech/diarization/tests/pipeline/TwoVoices.h"
#include "speech/diarization/tests/records/LogCapture.h"
#include "speech/foundation/ModelHub.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>

#include <stdlib.h>
#include <unistd.h>

namespace brannowick {
namespace {

using namespace test;
namespace fs = std::filesystem;

TimedEmbedding timedAt(int64_t chunk, int64_t speaker, std::vector<float> embedding) {
    TimedEmbedding t;
    t.chunkIndex = chunk;
    t.speakerIndex = speaker;
    t.startTime = static_cast<double>(chunk) * 2.0;
    t.endTime = t.startTime + 5.0;
    t.embedding256 = std::move(embedding);
    for (int i = 0; i < 128; ++i) t.rho128.push_back(kRhoScale * t.embedding256[static_cast<std::size_t>(2 * i)]);
    return t;
}

std::vector<float> basis(std::size_t at, float noise = 0) {
    std::vector<float> v(256, noise);
    v[at] = 1.0f;
    return v;
}

PreparedDiarization preparedWith(std::vector<TimedEmbedding> timed, int64_t chunks = 4) {
    PreparedDiarization p;
    p.audioSource = std::make_shared<ArrayAudioSampleSource>(std::vector<float>(16000 * 20, 0.1f));
    p.segmentation.numChunks = chunks;
    p.segmentation.numFrames = 50;
    p.segmentation.numSpeakers = 3;
    p.segmentation.frameDuration = 0.2;
    for (int64_t c = 0; c < chunks; ++c) {
        p.segmentation.chunkOffsets.push_back(static_cast<double>(c) * 2.0);
        p.segmentation.speakerWeights.push_back(std::vector<std::vector<float>>(50, {1, 0, 0}));
    }
    p.timedEmbeddings = std::move(timed);
    p.segmentationSeconds = 0.25;
    p.embeddingExtractionSeconds = 0.5;
    p.prepareWallSeconds = 0.6;
    return p;
}

std::unique_ptr<OfflineDiarizerManager> managerWithFakes(OfflineDiarizerConfig config = OfflineDiarizerConfig::defaultConfig()) {
    auto manager = std::make_unique<OfflineDiarizerManager>(config);
    manager->initialize(offlineModels(offlineSegmentationFake([](std::span<const float>, int64_t) { return 1; }),
                                     offlineEmbeddingFake([](std::span<const float>, std::span<const float>) { return basis(0); })));
    return manager;
}

TEST(OfflineClusteringStage, OneEmbeddingAndNonFiniteOnes) {
    LogCapture capture;
    auto manager = managerWithFakes();
    const auto one = manager->cluster(preparedWith({timedAt(0, 0, basis(0))}));
    EXPECT_TRUE(capture.contains("Clustering will use 1/1 embeddings (NaN filtered)"));
    ASSERT_FALSE(one.segments.empty());
    EXPECT_EQ(one.segments[0].speakerId, "S1");
    EXPECT_FALSE(one.chunkEmbeddings);

    auto nan = basis(1);
    nan[3] = std::numeric_limits<float>::quiet_NaN();
    manager->cluster(preparedWith({timedAt(0, 0, basis(0)), timedAt(1, 0, nan)}));
    EXPECT_TRUE(capture.contains("Clustering will use 1/2 embeddings (NaN filtered)"));
    auto inf = basis(1);
    inf[0] = std::numeric_limits<float>::infinity();
    manager->cluster(preparedWith({timedAt(0, 0, inf), timedAt(1, 0, inf)}));
    EXPECT_TRUE(capture.contains("Clustering will use 2/2 embeddings (NaN filtered)"));
    EXPECT_THROW(manager->cluster(preparedWith({})), OfflineDiarizationError);
    OfflineDiarizerManager empty;
    try {
        empty.cluster(preparedWith({timedAt(0, 0, basis(0))}));
        FAIL();
    } catch (const OfflineDiarizationError& e) {
        EXPECT_STREQ(e.what(), "Model not loaded: offline-diarizer");
    }
}

TEST(OfflineClusteringStage, TwoVoicesTimingsAndChunkEmbeddings) {
    auto config = OfflineDiarizerConfig::defaultConfig();
    config.exposeChunkEmbeddings = true;
    auto manager = managerWithFakes(config);
    const auto prepared = preparedWith({timedAt(0, 0, basis(0, 0.01f)), timedAt(0, 1, basis(10, 0.01f)),
                                        timedAt(1, 0, basis(0, 0.02f)), timedAt(2, 0, basis(10, 0.02f))});
    const auto result = manager->cluster(prepared);
    ASSERT_TRUE(result.chunkEmbeddings);
    ASSERT_EQ(result.chunkEmbeddings->size(), 4u);
    const auto& c = *result.chunkEmbeddings;
    EXPECT_NE(c[0].speakerId, c[1].speakerId);  // one window: two speakers
    EXPECT_EQ(c[0].speakerId, c[2].speakerId);
    EXPECT_EQ(c[1].speakerId, c[3].speakerId);
    ASSERT_TRUE(result.timings);
    const auto& t = *result.timings;
    EXPECT_GE(t.postProcessingSeconds, 0);
    EXPECT_DOUBLE_EQ(t.modelCompilationSeconds, 0.5);
    EXPECT_NEAR(t.totalProcessingSeconds,
                t.modelCompilationSeconds + t.audioLoadingSeconds + t.segmentationSeconds + t.embeddingExtractionSeconds +
                    t.speakerClusteringSeconds + t.postProcessingSeconds,
                1e-12);
    ASSERT_TRUE(result.speakerDatabase);
    // The prepared data is not consumed: a second run gives the same speakers.
    EXPECT_EQ(manager->cluster(prepared).chunkEmbeddings->at(3).speakerId, c[3].speakerId);

    auto counted = config.withSpeakerCount(1);
    const auto forced = managerWithFakes(counted)->cluster(prepared);
    for (const auto& e : *forced.chunkEmbeddings) EXPECT_EQ(e.speakerId, "S1");
}

TEST(OfflineClusteringStage, PureSteps) {
    using M = OfflineDiarizerManager;
    EXPECT_EQ(M::expectedChunkCount(0, 32000), 1);
    EXPECT_EQ(M::expectedChunkCount(960000, 32000), 30);
    EXPECT_EQ(M::expectedChunkCount(960001, 32000), 31);
    const auto [centroids, map] = M::centroidsFromLabels({{1, 0}, {3, 0}, {0, 2}}, {1, 1, 0});
    EXPECT_EQ(centroids, (std::vector<std::vector<double>>{{0, 2}, {2, 0}}));
    EXPECT_EQ(map.at(1), 1u);
    EXPECT_TRUE(M::centroidsFromLabels({{1}}, {}).first.empty());
    EXPECT_EQ(M::nearestCentroidAssignments({{1, 0}, {0, 1}, {}}, {{0, 2}, {2, 0}}), (std::vector<int64_t>{1, 0, 0}));
    EXPECT_EQ(M::nearestCentroidAssignments({{1, 0}}, {}), (std::vector<int64_t>{0}));
    SegmentationOutput seg;
    seg.numChunks = 2;
    seg.numSpeakers = 2;
    std::vector<TimedEmbedding> timed(4);
    timed[0].chunkIndex = 0;
    timed[1].chunkIndex = 1, timed[1].speakerIndex = 1;
    timed[2].chunkIndex = 5;
    timed[3].chunkIndex = 1, timed[3].speakerIndex = 1;
    EXPECT_EQ(M::chunkSpeakerClusterMatrix(seg, timed, {0, 1, 0, 7}, 2), (std::vector<std::vector<int64_t>>{{0, -2}, {-2, 1}}));
    VBxOutput vbx;
    vbx.gamma = {{1, 0}, {0.5, 0.5}};
    vbx.pi = {0.75, 0.25};
    const auto weighted = M::centroidsFromVBx({{2, 0}, {0, 2}}, vbx, {0, 1}).first;
    ASSERT_EQ(weighted.size(), 2u);
    EXPECT_NEAR(weighted[0][0], 4.0 / 3, 1e-12);
    EXPECT_NEAR(weighted[1][1], 2.0, 1e-12);
}

class ScratchFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "offline-manager-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(ScratchFolder, OfflineModeKeepsADamagedCache) {
    LogCapture capture;
    fs::create_directories(dir / "speaker-diarization" / "Segmentation.mlmodelc");
    std::ofstream(dir / "speaker-diarization" / "keep.txt") << "x";
    const bool wasOffline = ModelHub::offlineMode();
    ModelHub::setOfflineMode(true);
    OfflineDiarizerManager manager;
    EXPECT_ANY_THROW(manager.prepareModels(dir));
    ModelHub::setOfflineMode(wasOffline);
    EXPECT_TRUE(fs::exists(dir / "speaker-diarization" / "keep.txt"));
    EXPECT_FALSE(capture.contains("Attempting fallback download and compilation"));
    EXPECT_FALSE(manager.models());
}

class OfflineTwoVoices : public TwoVoices {};

// Every window embeds each voice again, from pieces of turns too: a wide
// pitch bump keeps one voice's pieces together.
std::vector<float> voiceEmbedding(std::span<const float> waveform, std::span<const float> mask) {
    return pitchEmbeddingOfWidth(waveform, mask, 40.0);
}

std::shared_ptr<FunctionModel> voiceSegmentation() {
    return offlineSegmentationFake([slots = std::vector<int>()](std::span<const float> audio, int64_t frame) mutable {
        if (frame == 0) slots = speechSlots(audio);
        const int slot = slots[static_cast<std::size_t>(frame)];
        return slot < 0 ? 0 : slot + 1;
    });
}

TEST_F(OfflineTwoVoices, ProcessFileFindsTwoSpeakers) {
    OfflineDiarizerManager manager;
    manager.initialize(offlineModels(voiceSegmentation(), offlineEmbeddingFake(voiceEmbedding)));
    int64_t lastDone = 0, lastTotal = 0;
    const auto result = manager.process(recording, [&](int64_t done, int64_t total) {
        lastDone = done;
        lastTotal = total;
    });
    EXPECT_EQ(lastDone, lastTotal);
    expectTwoSpeakersAndTheirTurns(result);
}

TEST_F(OfflineTwoVoices, NoTemporaryFileAfterAClusteringError) {
    std::string pattern = (fs::temp_directory_path() / "offline-tmp-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path tmp = pattern;
    const char* previous = std::getenv("TMPDIR");
    const std::string saved = previous ? previous : "";
    ::setenv("TMPDIR", tmp.c_str(), 1);
    auto config = OfflineDiarizerConfig::defaultConfig();
    config.exportSettings.embeddingsPath = (tmp / "missing" / "e.json").string();
    OfflineDiarizerManager manager(config);
    manager.initialize(offlineModels(voiceSegmentation(), offlineEmbeddingFake(voiceEmbedding)));
    EXPECT_THROW(manager.process(recording), fs::filesystem_error);
    if (previous) ::setenv("TMPDIR", saved.c_str(), 1);
    else ::unsetenv("TMPDIR");
    EXPECT_TRUE(fs::is_empty(tmp));
    fs::remove_all(tmp);
}

TEST_F(OfflineTwoVoices, SegmentationFailureEndsBothWorkers) {
    ml::ModelDescription d;
    auto failing = std::make_shared<FunctionModel>(d, [](const ml::FeatureProvider& in, int) -> std::map<std::string, ml::FeatureValue> {
        if (in.featureValue("audio")->multiArrayValue().shape()[0] > 1) throw ml::ModelError(ml::ModelError::Kind::predictionFailed, "boom");
        return {};
    });
    OfflineDiarizerManager manager;
    manager.initialize(offlineModels(failing, offlineEmbeddingFake(voiceEmbedding)));
    try {
        manager.process(AudioConverter().resampleAudioFile(recording));
        FAIL();
    } catch (const ml::ModelError& e) {
        EXPECT_STREQ(e.what(), "boom");
    }
}

TEST_F(OfflineTwoVoices, RealModelsWhenAFolderIsGiven) {
    const char* folder = std::getenv("BRANNOWICK_TEST_MODELS_DIR");
    if (!folder || !fs::exists(fs::path(folder) / "speaker-diarization" / "PldaRho.mlmodelc"))
        GTEST_SKIP() << "set BRANNOWICK_TEST_MODELS_DIR to a models root holding speaker-diarization (offline variant)";
    ModelHub::setOfflineMode(true);
    OfflineDiarizerManager manager;
    manager.prepareModels(fs::path(folder));
    ModelHub::setOfflineMode(false);
    expectTwoSpeakersAndTheirTurns(manager.process(recording));
}

} // namespace
} // namespace brannowick

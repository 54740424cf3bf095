#include "speech/diarization/DiarizerError.h"
#include "speech/diarization/DiarizerManager.h"

#include "FakeDiarizerModels.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace brannowick;
using namespace brannowick::test;

namespace {

// Slot 0 speaks in frames [from, to) of every window; silence elsewhere.
std::shared_ptr<FunctionModel> slotZeroIn(int64_t from, int64_t to) {
    return segmentationFake([=](std::span<const float>, int, int64_t f) { return f >= from && f < to ? 1 : 0; });
}

std::shared_ptr<FunctionModel> constantEmbedding(float scale = 5.0f) {
    return embeddingFake([=](std::span<const float>, std::span<const float>) { return basisEmbedding(0, scale); });
}

std::unique_ptr<DiarizerManager> initialized(const DiarizerConfig& config, std::shared_ptr<ml::Model> segmentation,
                                             std::shared_ptr<ml::Model> embedding) {
    auto manager = std::make_unique<DiarizerManager>(config);
    manager->initialize(fakeModels(std::move(segmentation), std::move(embedding)));
    return manager;
}

std::vector<float> audio(double seconds) { return std::vector<float>(static_cast<std::size_t>(seconds * 16000), 0.1f); }

} // namespace

TEST(DiarizerManager, NotInitializedBeforeModels) {
    DiarizerManager manager;
    EXPECT_FALSE(manager.isAvailable());
    try {
        manager.performCompleteDiarization(audio(1));
        FAIL();
    } catch (const DiarizerError& e) {
        EXPECT_EQ(e.kind(), DiarizerError::Kind::notInitialized);
    }
    try {
        manager.extractSpeakerEmbedding(audio(1));
        FAIL();
    } catch (const DiarizerError& e) {
        EXPECT_EQ(e.kind(), DiarizerError::Kind::notInitialized);
    }
    auto ready = initialized(DiarizerConfig{}, slotZeroIn(0, 0), constantEmbedding());
    EXPECT_TRUE(ready->isAvailable());
    ready->cleanup();
    EXPECT_THROW(ready->performCompleteDiarization(audio(1)), DiarizerError);
    // The database is configured from the clustering threshold.
    EXPECT_FLOAT_EQ(ready->speakerManager.speakerThreshold, 0.84f);
    EXPECT_FLOAT_EQ(ready->speakerManager.embeddingThreshold, 0.56f);
}

TEST(DiarizerManager, ChunksOffsetsAndProgress) {
    struct Case {
        const char* name;
        double seconds;
        float chunkDuration, chunkOverlap;
        double atTime;
        std::vector<double> progress;
        std::vector<float> starts;  // of the segment each window yields
    };
    const float first = static_cast<float>(100 * 0.016875);
    const std::vector<Case> cases = {
        {"empty", 0, 10, 0, 0, {1.0}, {}},
        {"25 s", 25, 10, 0, 0, {0.4, 0.8, 1.0, 1.0}, {first, 10 + first, 20 + first}},
        {"overlap 2 s", 20, 10, 2, 0, {0.4, 0.8, 1.0, 1.0}, {first, 8 + first, 16 + first}},
        {"offset 60 s", 10, 10, 0, 60, {1.0, 1.0}, {60 + first}},
        {"30 s chunks cover three windows", 30, 30, 0, 0, {1.0, 1.0}, {first, 10 + first, 20 + first}},
    };
    for (const auto& c : cases) {
        DiarizerConfig config;
        config.chunkDuration = c.chunkDuration;
        config.chunkOverlap = c.chunkOverlap;
        auto segmentation = slotZeroIn(100, 200);
        auto manager = initialized(config, segmentation, constantEmbedding());
        std::vector<double> progress;
        const auto samples = audio(c.seconds);
        const auto result =
            manager->performCompleteDiarization(samples, 16000, c.atTime, [&](double p) { progress.push_back(p); });
        ASSERT_EQ(progress.size(), c.progress.size()) << c.name;
        for (std::size_t i = 0; i < progress.size(); ++i) EXPECT_NEAR(progress[i], c.progress[i], 1e-9) << c.name;
        ASSERT_EQ(result.segments.size(), c.starts.size()) << c.name;
        for (std::size_t i = 0; i < c.starts.size(); ++i) {
            EXPECT_NEAR(result.segments[i].startTimeSeconds, c.starts[i], 1e-4) << c.name;
            EXPECT_EQ(result.segments[i].speakerId, "1") << c.name;  // one voice across windows
        }
        EXPECT_EQ(segmentation->calls(), static_cast<int>(c.starts.size())) << c.name;
    }
}

TEST(DiarizerManager, ShortLastChunkIsPaddedWithSilence) {
    std::vector<std::size_t> nonZero;
    auto segmentation = segmentationFake([&](std::span<const float> a, int call, int64_t) {
        if (nonZero.size() <= static_cast<std::size_t>(call)) {
            std::size_t count = 0;
            for (float v : a) count += v != 0.0f;
            nonZero.push_back(count);
        }
        return 0;
    });
    auto manager = initialized(DiarizerConfig{}, segmentation, constantEmbedding());
    manager->performCompleteDiarization(audio(25));
    EXPECT_EQ(nonZero, (std::vector<std::size_t>{160000, 160000, 80000}));
}

TEST(DiarizerManager, OverlapNotShorterThanDurationIsRefused) {
    for (auto [duration, overlap] : {std::pair{10.0f, 10.0f}, {10.0f, 12.0f}, {0.4f, 0.0f}, {2.6f, 2.5f}}) {
        DiarizerConfig config;
        config.chunkDuration = duration;
        config.chunkOverlap = overlap;
        auto segmentation = slotZeroIn(0, 0);
        auto manager = initialized(config, segmentation, constantEmbedding());
        try {
            manager->performCompleteDiarization(audio(30));
            FAIL() << duration << " / " << overlap;
        } catch (const DiarizerError& e) {
            EXPECT_EQ(e.kind(), DiarizerError::Kind::processingFailed);
        }
        EXPECT_EQ(segmentation->calls(), 0);
    }
}

TEST(DiarizerManager, SegmentTimesQualityAndThresholds) {
    {
        auto manager = initialized(DiarizerConfig{}, slotZeroIn(100, 200), constantEmbedding(5.0f));
        const auto result = manager->performCompleteDiarization(audio(10));
        ASSERT_EQ(result.segments.size(), 1u);
        EXPECT_NEAR(result.segments[0].startTimeSeconds, 1.6875f, 1e-5);
        EXPECT_NEAR(result.segments[0].endTimeSeconds, 3.375f, 1e-5);
        EXPECT_NEAR(result.segments[0].qualityScore, 0.5f, 1e-6);  // activity / frames x min(5 / 10, 1)
        EXPECT_EQ(result.segments[0].embedding, basisEmbedding(0, 5.0f));
        EXPECT_FALSE(result.speakerDatabase);
        EXPECT_FALSE(result.timings);
    }
    {
        DiarizerConfig config;
        config.minSpeechDuration = 2.0f;
        auto manager = initialized(config, slotZeroIn(100, 200), constantEmbedding());
        EXPECT_TRUE(manager->performCompleteDiarization(audio(10)).segments.empty());
    }
    {
        // Exactly 10 active frames: no speaker is assigned (needs more than 10).
        DiarizerConfig config;
        config.minSpeechDuration = 0.1f;
        auto manager = initialized(config, slotZeroIn(100, 110), constantEmbedding());
        EXPECT_TRUE(manager->performCompleteDiarization(audio(10)).segments.empty());
        EXPECT_EQ(manager->speakerManager.speakerCount(), 0u);
    }
}

TEST(DiarizerManager, OverlappedFramesLeaveTheMasksButCountAsActivity) {
    // Frames 100-199: slots 0 and 1 together (class 4); 300-399: slot 1 alone.
    auto segmentation = segmentationFake([](std::span<const float>, int, int64_t f) {
        if (f >= 100 && f < 200) return 4;
        if (f >= 300 && f < 400) return 2;
        return 0;
    });
    std::vector<float> maskSums;
    auto embedding = embeddingFake([&](std::span<const float>, std::span<const float> mask) {
        float sum = 0;
        for (float m : mask) sum += m;
        maskSums.push_back(sum);
        return basisEmbedding(maskSums.size());
    });
    DiarizerConfig config;
    config.debugMode = true;
    auto manager = initialized(config, segmentation, embedding);
    const auto result = manager->performCompleteDiarization(audio(10));
    // Slot 0's mask is empty (all its frames overlap): no prediction for it.
    EXPECT_EQ(maskSums, (std::vector<float>{100}));
    // Slot 0 still has activity 100 but its embedding is all zeros: no speaker, no segment.
    // Slot 1's overlapped frames count for its segments all the same.
    ASSERT_EQ(result.segments.size(), 2u);
    EXPECT_NEAR(result.segments[0].startTimeSeconds, 100 * 0.016875f, 1e-5);
    EXPECT_NEAR(result.segments[0].endTimeSeconds, 200 * 0.016875f, 1e-5);
    EXPECT_NEAR(result.segments[1].startTimeSeconds, 300 * 0.016875f, 1e-5);
    EXPECT_EQ(result.segments[0].speakerId, result.segments[1].speakerId);
    ASSERT_TRUE(result.speakerDatabase);
    EXPECT_EQ(result.speakerDatabase->size(), 1u);
    ASSERT_TRUE(result.timings);
    const auto& t = *result.timings;
    EXPECT_DOUBLE_EQ(t.modelCompilationSeconds, 0.25);
    EXPECT_DOUBLE_EQ(t.totalProcessingSeconds, t.modelCompilationSeconds + t.audioLoadingSeconds + t.segmentationSeconds +
                                                    t.embeddingExtractionSeconds + t.speakerClusteringSeconds +
                                                    t.postProcessingSeconds);
}

TEST(DiarizerManager, BadModelOutputsAreErrors) {
    ml::ModelDescription nothing;
    auto silent = std::make_shared<FunctionModel>(nothing, [](const ml::FeatureProvider&, int) {
        return std::map<std::string, ml::FeatureValue>{};
    });
    auto wrongShape = std::make_shared<FunctionModel>(nothing, [](const ml::FeatureProvider&, int) {
        return std::map<std::string, ml::FeatureValue>{
            {"segments", ml::FeatureValue::fromMultiArray(ml::MultiArray({1, 589, 9}, ml::MultiArrayDataType::Float32))}};
    });
    auto shortEmbedding = std::make_shared<FunctionModel>(nothing, [](const ml::FeatureProvider&, int) {
        return std::map<std::string, ml::FeatureValue>{
            {"embedding", ml::FeatureValue::fromMultiArray(ml::MultiArray({1, 128}, ml::MultiArrayDataType::Float32))}};
    });
    const struct {
        const char* name;
        std::shared_ptr<ml::Model> segmentation, embedding;
        const char* text;
    } cases[] = {
        {"no segments", silent, constantEmbedding(), "Processing failed: Missing segments output from segmentation model"},
        {"nine classes", wrongShape, constantEmbedding(),
         "Processing failed: Segmentation output has shape [1, 589, 9]; expected [1, frames, 7] speaker-set scores"},
        {"128 values", slotZeroIn(0, 100), shortEmbedding, "Processing failed: Embedding model returned 128 values; 256 are needed"},
    };
    for (const auto& c : cases) {
        auto manager = initialized(DiarizerConfig{}, c.segmentation, c.embedding);
        try {
            manager->performCompleteDiarization(audio(10));
            FAIL() << c.name;
        } catch (const DiarizerError& e) {
            EXPECT_STREQ(e.what(), c.text) << c.name;
        }
    }
    // An embedding model without output costs the slot only.
    auto manager = initialized(DiarizerConfig{}, slotZeroIn(0, 100), silent);
    EXPECT_TRUE(manager->performCompleteDiarization(audio(10)).segments.empty());
}

TEST(DiarizerManager, SingleEmbeddingOfAClip) {
    auto manager = initialized(DiarizerConfig{}, slotZeroIn(0, 0), constantEmbedding(2.0f));
    EXPECT_EQ(manager->extractSpeakerEmbedding(audio(3)), basisEmbedding(0, 2.0f));
    ml::ModelDescription flat;
    flat.outputs.push_back({"segments", ml::FeatureType::MultiArray, false, ml::MultiArrayConstraint{{589}}});
    auto noFrames = std::make_shared<FunctionModel>(flat, [](const ml::FeatureProvider&, int) {
        return std::map<std::string, ml::FeatureValue>{};
    });
    auto other = initialized(DiarizerConfig{}, noFrames, constantEmbedding());
    EXPECT_THROW(other->extractSpeakerEmbedding(audio(3)), DiarizerError);
}

TEST(EmbeddingExtractor, ShortAudioAndMasksAreRepeated) {
    std::vector<float> waveformRow, maskRow;
    auto model = embeddingFake([&](std::span<const float> waveform, std::span<const float> mask) {
        waveformRow.assign(waveform.begin(), waveform.end());
        maskRow.assign(mask.begin(), mask.end());
        return basisEmbedding(1);
    });
    EmbeddingExtractor extractor(model);
    std::vector<float> samples(64000);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(i);
    std::vector<float> mask(589);
    for (std::size_t i = 0; i < mask.size(); ++i) mask[i] = static_cast<float>(i + 1) / 1000.0f;
    const auto embeddings = extractor.getEmbeddings(samples, {mask}, 0.0f);
    ASSERT_EQ(embeddings.size(), 1u);
    EXPECT_EQ(embeddings[0], basisEmbedding(1));
    ASSERT_EQ(waveformRow.size(), 160000u);
    EXPECT_EQ(waveformRow[63999], 63999.0f);
    EXPECT_EQ(waveformRow[64000], 0.0f);
    EXPECT_EQ(waveformRow[128000 + 31999], 31999.0f);
    EXPECT_EQ(waveformRow[159999], 31999.0f);
    // 589 x 64000 / 160000 = 235.6: the first 236 mask values are repeated.
    EXPECT_EQ(maskRow[235], mask[235]);
    EXPECT_EQ(maskRow[236], mask[0]);
    EXPECT_EQ(maskRow[588], mask[588 - 472]);

    EXPECT_TRUE(extractor.getEmbeddings(samples, {}, 0.0f).empty());
    const std::vector<float> nine(9, 1.0f), ten(10, 1.0f);
    const int before = model->calls();
    EXPECT_EQ(extractor.getEmbeddings(samples, {nine}, 10.0f)[0], std::vector<float>(256, 0.0f));
    EXPECT_EQ(model->calls(), before);
    extractor.getEmbeddings(samples, {ten}, 10.0f);
    EXPECT_EQ(model->calls(), before + 1);
}

TEST(SegmentationProcessor, PowersetDecoding) {
    // Ties between class 0 and 4 go to 0; class 5 is slots 0 and 2; class 6 slots 1 and 2.
    const std::vector<float> scores = {1, 0, 0, 0, 1, 0, 0,   //
                                       0, 0, 0, 0, 0, 1, 0,   //
                                       0, 0, 0, 0, 0, 0, 1};
    const auto result = SegmentationProcessor::decodePowerset(scores, 3, 7);
    EXPECT_EQ(result.values, (std::vector<float>{0, 0, 0, 1, 0, 1, 0, 1, 1}));
}

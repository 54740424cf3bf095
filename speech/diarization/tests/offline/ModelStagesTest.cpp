#include "speech/diarization/offline/OfflineDiarizationError.h"
#include "speech/diarization/offline/OfflineDiarizerModels.h"
#include "speech/diarization/offline/OfflineEmbeddingExtractor.h"
#include "speech/diarization/offline/OfflineSegmentationProcessor.h"
#include "speech/diarization/offline/PLDATransform.h"
#include "speech/diarization/tests/offline/FakeOfflineModels.h"
#include "speech/diarization/tests/records/LogCapture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace brannowick {
namespace {

using namespace test;
namespace fs = std::filesystem;
using Kind = OfflineDiarizationError::Kind;

template <class F> OfflineDiarizationError::Kind kindOf(F&& f, std::string* message = nullptr) {
    try {
        f();
    } catch (const OfflineDiarizationError& e) {
        if (message) *message = e.message();
        return e.kind();
    }
    ADD_FAILURE() << "no OfflineDiarizationError";
    return Kind::noSpeechDetected;
}

std::vector<float> ramp(float from, std::size_t n = 256) {
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = from + static_cast<float>(i);
    return v;
}

TEST(PLDATransform, BatchesOf32InOrder) {
    std::vector<int64_t> sizes;
    PLDATransform plda(offlinePldaFake(false, &sizes), {});
    std::vector<std::vector<float>> embeddings;
    for (int i = 0; i < 70; ++i) embeddings.push_back(ramp(static_cast<float>(i)));
    const auto rows = plda.transform(embeddings);
    ASSERT_EQ(rows.size(), 70u);
    EXPECT_EQ(rows[69][0], 690.0);
    EXPECT_EQ(rows[69][127], 10 * (69.0 + 254));
    EXPECT_EQ(sizes, (std::vector<int64_t>{1, 32, 32, 6}));  // the warm-up, then the batches
    sizes.clear();
    EXPECT_TRUE(plda.transform(std::vector<std::vector<float>>{}).empty());
    EXPECT_TRUE(sizes.empty());
}

TEST(PLDATransform, RefusesBadInputAndOutput) {
    std::vector<int64_t> sizes;
    PLDATransform plda(offlinePldaFake(false, &sizes), {});
    std::string message;
    EXPECT_EQ(kindOf([&] { plda.transform({ramp(0), ramp(0), ramp(0, 192)}); }, &message), Kind::invalidConfiguration);
    EXPECT_EQ(message, "Expected 256-dim embeddings, got 192");
    EXPECT_TRUE(sizes.empty());
    EXPECT_EQ(kindOf([&] { plda.transformBatch(std::vector<std::vector<float>>(33, ramp(0))); }, &message),
              Kind::invalidBatchSize);
    EXPECT_EQ(message, "PldaRho batch size must be <= 32, got 33");

    // Float16 output with padded rows reads the same values.
    PLDATransform half(offlinePldaFake(true), {});
    EXPECT_EQ(half.transform(ramp(1))[5], 110.0);

    ml::ModelDescription d;
    auto missing = std::make_shared<FunctionModel>(d, [](const ml::FeatureProvider&, int) {
        return std::map<std::string, ml::FeatureValue>{};
    });
    EXPECT_EQ(kindOf([&] { PLDATransform(missing, {}).transformBatch({ramp(0)}); }, &message), Kind::processingFailed);
    EXPECT_EQ(message, "PldaRho model did not produce rho output");
    auto shortRho = std::make_shared<FunctionModel>(d, [](const ml::FeatureProvider&, int) {
        return std::map<std::string, ml::FeatureValue>{
            {"rho", ml::FeatureValue::fromMultiArray(ml::MultiArray({1, 100}, ml::MultiArrayDataType::Float32))}};
    });
    EXPECT_EQ(kindOf([&] { PLDATransform(shortRho, {}).transformBatch({ramp(0), ramp(0)}); }), Kind::processingFailed);
    EXPECT_DOUBLE_EQ(plda.rhoCosineSimilarity(std::vector<double>(128, 2), std::vector<double>(128, 2)), 1.0);
    EXPECT_EQ(plda.rhoCosineSimilarity(std::vector<double>(127, 2), std::vector<double>(127, 2)), 0.0);
}

class PsiFile : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("offline-psi-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(root / "speaker-diarization");
    }
    void TearDown() override { fs::remove_all(root); }
    void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }
    static std::string psiJson(const std::string& base64) {
        return R"({"other": 1, "tensors": {"psi": {"data_base64": ")" + base64 + R"(", "shape": [1]}}})";
    }
    fs::path root;
};

TEST_F(PsiFile, DecodesLittleEndianFloatsAndPrefersTheRootFile) {
    write(root / "speaker-diarization" / "plda-parameters.json", psiJson("AAAAQA=="));  // 2.0
    EXPECT_EQ(OfflineDiarizerModels::loadPldaPsi(root), (std::vector<double>{2.0}));
    // 1.0 and 0.5, split over lines, plus two trailing bytes that fill no float.
    write(root / "plda-parameters.json", psiJson("AACAPwAA\\nAD8AAA=="));
    EXPECT_EQ(OfflineDiarizerModels::loadPldaPsi(root), (std::vector<double>{1.0, 0.5}));
}

TEST_F(PsiFile, Failures) {
    std::string message;
    EXPECT_EQ(kindOf([&] { OfflineDiarizerModels::loadPldaPsi(root); }, &message), Kind::processingFailed);
    EXPECT_EQ(message, "PLDA parameters file not found in " + root.string());
    const std::vector<std::pair<std::string, std::string>> cases = {
        {psiJson("AAAA"), "PLDA psi tensor is empty"},
        {psiJson(""), "PLDA psi tensor is empty"},
        {"[1, 2]", "Failed to decode PLDA psi parameters"},
        {R"({"tensors": {"psi": {"data_base64": 5}}})", "Failed to decode PLDA psi parameters"},
        {R"({"tensors": {}})", "Failed to decode PLDA psi parameters"},
        {psiJson("A"), "Failed to decode PLDA psi parameters"},
    };
    for (const auto& [json, expected] : cases) {
        write(root / "plda-parameters.json", json);
        EXPECT_EQ(kindOf([&] { OfflineDiarizerModels::loadPldaPsi(root); }, &message), Kind::processingFailed) << json;
        EXPECT_EQ(message, expected) << json;
    }
    write(root / "plda-parameters.json", "{not json");
    EXPECT_THROW(OfflineDiarizerModels::loadPldaPsi(root), nlohmann::json::exception);
}

std::vector<float> constantEmbedding(std::span<const float>, std::span<const float>) { return std::vector<float>(256, 1.0f); }

TEST(OfflineEmbeddingExtractor, ShapesComeFromTheModels) {
    auto config = OfflineDiarizerConfig::defaultConfig();
    OfflineEmbeddingExtractor standard(offlineFbankFake(), offlineEmbeddingFake(constantEmbedding),
                                       PLDATransform(offlinePldaFake(), {}), config);
    EXPECT_EQ(standard.audioSampleCount(), 160000);
    EXPECT_EQ(standard.fbankInputShape(), (std::vector<int64_t>{1, 1, 160000}));
    EXPECT_EQ(standard.weightFrameCount(), 589);
    OfflineEmbeddingExtractor wide(offlineFbankFake(240000), offlineEmbeddingFake(constantEmbedding, -1),
                                   PLDATransform(offlinePldaFake(), {}), config);
    EXPECT_EQ(wide.audioSampleCount(), 160000);
    EXPECT_EQ(wide.fbankInputShape(), (std::vector<int64_t>{1, 1, 240000}));
    EXPECT_EQ(wide.weightFrameCount(), 1);  // flexible last dimension: the one before it
    config.embedding.batchSize = 0;
    EXPECT_EQ(OfflineEmbeddingExtractor(offlineFbankFake(), offlineEmbeddingFake(constantEmbedding),
                                        PLDATransform(offlinePldaFake(), {}), config)
                  .modelBatchLimit(),
              1);
    config.embedding.batchSize = 64;
    EXPECT_EQ(OfflineEmbeddingExtractor(offlineFbankFake(), offlineEmbeddingFake(constantEmbedding),
                                        PLDATransform(offlinePldaFake(), {}), config)
                  .modelBatchLimit(),
              32);
}

TEST(OfflineEmbeddingExtractor, ModelsWithoutTheirFeaturesAreRefused) {
    LogCapture capture;
    std::string message;
    auto fbankWithout = [](const char* dropInput, const char* dropOutput) {
        ml::ModelDescription d = offlineFbankFake()->description();
        if (dropInput) d.inputs.clear();
        if (dropOutput) d.outputs.clear();
        return std::make_shared<FunctionModel>(d, [](const ml::FeatureProvider&, int) {
            return std::map<std::string, ml::FeatureValue>{};
        });
    };
    auto embeddingWithout = [](std::size_t dropInput, bool dropOutput) {
        ml::ModelDescription d = offlineEmbeddingFake(constantEmbedding)->description();
        if (dropInput < d.inputs.size()) d.inputs.erase(d.inputs.begin() + static_cast<long>(dropInput));
        if (dropOutput) d.outputs.clear();
        return std::make_shared<FunctionModel>(d, [](const ml::FeatureProvider&, int) {
            return std::map<std::string, ml::FeatureValue>{};
        });
    };
    const std::vector<std::tuple<std::shared_ptr<ml::Model>, std::shared_ptr<ml::Model>, std::string>> cases = {
        {fbankWithout("audio", nullptr), offlineEmbeddingFake(constantEmbedding),
         "FBANK model is missing `audio` multiarray input; required for offline pipeline"},
        {fbankWithout(nullptr, "out"), offlineEmbeddingFake(constantEmbedding), "FBANK model missing `fbank_features` multiarray output"},
        {offlineFbankFake(), embeddingWithout(0, false), "Embedding model missing `fbank_features` multiarray input"},
        {offlineFbankFake(), embeddingWithout(1, false), "Embedding model missing `weights` multiarray input"},
        {offlineFbankFake(), embeddingWithout(9, true), "Embedding model missing `embedding` multiarray output"},
    };
    for (const auto& [fbank, embedding, expected] : cases) {
        EXPECT_EQ(kindOf([&] { OfflineEmbeddingExtractor(fbank, embedding, PLDATransform(offlinePldaFake(), {}),
                                                         OfflineDiarizerConfig::defaultConfig()); },
                         &message),
                  Kind::processingFailed);
        EXPECT_EQ(message, expected);
        EXPECT_TRUE(capture.contains(expected));
    }
}

TEST(OfflineEmbeddingExtractor, EmbedSpanMarksItsShareOfTheWindow) {
    std::vector<float> seenWeights;
    std::size_t seenSamples = 0;
    OfflineEmbeddingExtractor extractor(
        offlineFbankFake(), offlineEmbeddingFake([&](std::span<const float> features, std::span<const float> weights) {
            seenWeights.assign(weights.begin(), weights.end());
            seenSamples = static_cast<std::size_t>(std::count_if(features.begin(), features.end(), [](float v) { return v != 0; }));
            return std::vector<float>(256, 1.0f);
        }),
        PLDATransform(offlinePldaFake(), {}), OfflineDiarizerConfig::defaultConfig());
    const ArrayAudioSampleSource audio(std::vector<float>(16000 * 20, 0.5f));
    extractor.embedSpan(audio, 3.0, 8.0);
    EXPECT_EQ(seenSamples, 80000u);
    EXPECT_EQ(std::count(seenWeights.begin(), seenWeights.end(), 1.0f), 295);
    extractor.embedSpan(audio, -1.0, 0.5);
    EXPECT_EQ(seenSamples, 8000u);
    std::string message;
    EXPECT_EQ(kindOf([&] { extractor.embedSpan(audio, 2.0, 1.0); }, &message), Kind::processingFailed);
    EXPECT_EQ(message.rfind("embedSpan: empty span [2.0s, 1.0s)", 0), 0u);
    EXPECT_EQ(OfflineEmbeddingExtractor::maskCosineSimilarity({1, 0}, {0, 1}), 0.0f);
    EXPECT_FLOAT_EQ(OfflineEmbeddingExtractor::maskCosineSimilarity({1, 2}, {2, 4}), 1.0f);
    EXPECT_EQ(OfflineEmbeddingExtractor::maskCosineSimilarity({1, 2}, {1}), 0.0f);
}

TEST(MaskResamplingPlan, FourToEight) {
    const MaskResamplingPlan plan(4, 8);
    EXPECT_EQ(plan.lowerIndices[0], 0);
    EXPECT_FLOAT_EQ(plan.lowerWeights[0], 1.0f);
    EXPECT_FLOAT_EQ(plan.upperWeights[0], 0.0f);
    EXPECT_EQ(plan.lowerIndices[7], 3);
    EXPECT_EQ(plan.maxIndex, 3);
    EXPECT_TRUE(plan.apply({}).empty());
    EXPECT_FLOAT_EQ(plan.apply({0, 1, 2, 3})[7], 3.0f);
}

SegmentationChunk chunk(int64_t index, std::vector<std::vector<float>> weights, double offset = 0, double frameDuration = 1) {
    SegmentationChunk c;
    c.chunkIndex = index;
    c.chunkOffsetSeconds = offset;
    c.frameDuration = frameDuration;
    c.speakerWeights = std::move(weights);
    return c;
}

TEST(OfflineEmbeddingExtraction, MasksOverlapFallbackAndOrder) {
    LogCapture capture;
    auto config = OfflineDiarizerConfig::defaultConfig();
    config.embedding.minSegmentDurationSeconds = 3.0;  // 3 frames of 1 s
    std::vector<std::vector<float>> masks;
    OfflineEmbeddingExtractor extractor(offlineFbankFake(), offlineEmbeddingFake([&](std::span<const float>, std::span<const float> w) {
                                            masks.emplace_back(w.begin(), w.end());
                                            return std::vector<float>(256, static_cast<float>(masks.size()));
                                        }, 5),
                                        PLDATransform(offlinePldaFake(), {}), config);
    masks.clear();
    const ArrayAudioSampleSource audio(std::vector<float>(16000 * 30, 0.1f));
    SegmentationChunkStream stream;
    // Window 0: speaker 0 alone in 3 frames (the overlapped fourth is left out); speaker 1 only overlapped;
    // speaker 2 alone in one frame, less than the minimum: its full mask is the fallback.
    stream.yield(chunk(0, {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 1}}));
    stream.yield(chunk(1, {}));                                                          // no frames: dropped
    stream.yield(chunk(5, {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}}, 40));  // past the end: dropped
    // No usable offset or frame duration: placed at 2 x 10 s with 2 s frames.
    stream.yield(chunk(2, {{0, 0, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 0, 0}}, std::numeric_limits<double>::quiet_NaN(), 0));
    stream.finish();
    const auto timed = extractor.extractEmbeddings(audio, stream);
    ASSERT_EQ(timed.size(), 3u);
    EXPECT_EQ(timed[0].speakerIndex, 0);
    EXPECT_EQ(timed[0].frameWeights, (std::vector<float>{1, 1, 1, 0, 0}));
    EXPECT_EQ(timed[0].startFrame, 0);
    EXPECT_EQ(timed[0].endFrame, 2);
    EXPECT_DOUBLE_EQ(timed[0].endTime, 3.0);
    EXPECT_EQ(timed[1].speakerIndex, 2);
    EXPECT_EQ(timed[1].frameWeights, (std::vector<float>{0, 0, 0, 0, 1}));
    EXPECT_EQ(timed[1].rho128.size(), 128u);
    EXPECT_EQ(timed[2].chunkIndex, 2);
    EXPECT_DOUBLE_EQ(timed[2].startTime, 22.0);
    EXPECT_DOUBLE_EQ(timed[2].endTime, 28.0);
    EXPECT_EQ(masks.size(), 4u);  // the warm-up, then one embedding-model run per valid mask
    EXPECT_TRUE(capture.contains("fallbackMasks=1"));
}

TEST(OfflineEmbeddingExtraction, WrongEmbeddingLengthIsRefused) {
    OfflineEmbeddingExtractor extractor(
        offlineFbankFake(), offlineEmbeddingFake([](std::span<const float>, std::span<const float>) { return std::vector<float>(100, 1.0f); }, 2),
        PLDATransform(offlinePldaFake(), {}), OfflineDiarizerConfig::defaultConfig());
    SegmentationChunkStream stream;
    stream.yield(chunk(0, {{1, 0, 0}, {1, 0, 0}}));
    stream.finish();
    EXPECT_EQ(kindOf([&] { extractor.extractEmbeddings(ArrayAudioSampleSource(std::vector<float>(16000, 0.1f)), stream); }),
              Kind::processingFailed);
}

TEST(OfflineSegmentationProcessor, WindowsBatchesAndHandler) {
    LogCapture capture;
    auto model = offlineSegmentationFake([](std::span<const float>, int64_t frame) { return frame < 100 ? 1 : 0; });
    OfflineSegmentationProcessor processor;
    auto config = OfflineDiarizerConfig::defaultConfig().segmentation;
    // Shorter than one window: one zero-padded window.
    auto one = processor.process(ArrayAudioSampleSource(std::vector<float>(1000, 0.1f)), *model, config);
    EXPECT_EQ(one.numChunks, 1);
    EXPECT_EQ(one.numFrames, kOfflineFrames);
    EXPECT_EQ(one.numSpeakers, 3);
    EXPECT_DOUBLE_EQ(one.frameDuration, 10.0 / kOfflineFrames);
    EXPECT_EQ(one.speakerWeights[0][0], (std::vector<float>{1, 0, 0}));
    EXPECT_EQ(one.speakerWeights[0][100], (std::vector<float>{0, 0, 0}));
    EXPECT_NEAR(std::exp(one.logProbs[0][0][1]), 1.0, 1e-3);

    // 70 windows: batches of 32, 32 and 6; a handler that stops after the first still gets the whole output.
    int handled = 0;
    auto many = processor.process(ArrayAudioSampleSource(std::vector<float>(70 * 32000, 0.1f)), *model, config,
                                  [&](const SegmentationChunk& c) {
                                      EXPECT_EQ(c.chunkIndex, handled);
                                      ++handled;
                                      return true;
                                  });
    EXPECT_EQ(many.numChunks, 70);
    EXPECT_EQ(handled, 1);
    EXPECT_DOUBLE_EQ(many.chunkOffsets[69], 138.0);
    EXPECT_EQ(kindOf([&] { processor.process(ArrayAudioSampleSource(std::vector<float>{}), *model, config); }), Kind::noSpeechDetected);
}

TEST(OfflineSegmentationProcessor, WindowContentsMatchAFullRead) {
    std::vector<float> samples(200000);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(i % 1000) / 1000.0f;
    std::vector<std::vector<float>> seen;
    auto model = offlineSegmentationFake([&](std::span<const float> audio, int64_t frame) {
        if (frame == 0) seen.emplace_back(audio.begin(), audio.end());
        return 0;
    });
    OfflineSegmentationProcessor().process(ArrayAudioSampleSource(samples), *model, OfflineDiarizerConfig::defaultConfig().segmentation);
    ASSERT_EQ(seen.size(), 8u);  // 1 warm-up + 7 windows (200000 / 32000 rounded up)
    for (std::size_t w = 1; w < seen.size(); ++w)
        for (std::size_t i = 0; i < 160000; i += 997) {
            const std::size_t at = (w - 1) * 32000 + i;
            EXPECT_EQ(seen[w][i], at < samples.size() ? samples[at] : 0.0f) << "window " << w - 1 << " sample " << i;
        }
}

TEST(OfflineSegmentationProcessor, MoreClassesThanThePowersetDecodeToAllThree) {
    LogCapture capture;
    auto model = offlineSegmentationFake([](std::span<const float>, int64_t) { return 8; }, 10, 9);
    const auto out = OfflineSegmentationProcessor().process(ArrayAudioSampleSource(std::vector<float>(1000)), *model,
                                                            OfflineDiarizerConfig::defaultConfig().segmentation);
    EXPECT_EQ(out.speakerWeights[0][0], (std::vector<float>{1, 1, 1}));
    EXPECT_TRUE(capture.contains("Segmentation model returned 9 classes but only 8 powerset entries available"));
    ml::ModelDescription d;
    auto bad = std::make_shared<FunctionModel>(d, [](const ml::FeatureProvider&, int) {
        return std::map<std::string, ml::FeatureValue>{
            {"segments", ml::FeatureValue::fromMultiArray(ml::MultiArray({7}, ml::MultiArrayDataType::Float32))}};
    });
    std::string message;
    EXPECT_EQ(kindOf([&] { OfflineSegmentationProcessor().process(ArrayAudioSampleSource(std::vector<float>(1000)), *bad,
                                                                   OfflineDiarizerConfig::defaultConfig().segmentation); },
                     &message),
              Kind::processingFailed);
    EXPECT_EQ(message, "Unexpected segmentation output shape [7]");
}

} // namespace
} // namespace brannowick

#include "speech/diarization/sortformer/OfflineSortformerDiarizer.h"
#include "speech/diarization/sortformer/SortformerDiarizer.h"
#include "speech/diarization/sortformer/SortformerError.h"
#include "speech/diarization/tests/records/LogCapture.h"
#include "speech/diarization/tests/sortformer/FakeSortformerModel.h"

#include <gtest/gtest.h>

namespace brannowick {
namespace {

using namespace test;

std::unique_ptr<SortformerDiarizer> readyDiarizer(std::shared_ptr<SortformerCalls> calls = nullptr) {
    const auto config = SortformerConfig::defaultConfig();
    auto diarizer = std::make_unique<SortformerDiarizer>(config, DiarizerTimelineConfig::sortformerDefault());
    diarizer->initializeWithModels(SortformerModels(config, fakeSortformerModel(config, calls), 0.1));
    return diarizer;
}

TEST(SortformerDiarizer, ChunksRunWhenTheirRightContextHasArrived) {
    auto calls = std::make_shared<SortformerCalls>();
    auto diarizer = readyDiarizer(calls);
    EXPECT_NEAR(*diarizer->modelFrameHz(), 12.5, 1e-5);
    EXPECT_EQ(diarizer->targetSampleRate(), 16000);
    EXPECT_EQ(diarizer->numSpeakers(), 4);
    const auto audio = tone(300, 4.0);
    diarizer->addAudio(std::span<const float>(audio.data(), 16679), std::nullopt);
    EXPECT_FALSE(diarizer->process());
    EXPECT_TRUE(calls->lengths.empty());
    diarizer->addAudio(std::span<const float>(audio.data() + 16679, 1), std::nullopt);
    ASSERT_TRUE(diarizer->process());
    ASSERT_EQ(calls->lengths.size(), 1u);
    EXPECT_EQ(calls->lengths[0][0], 104);
    diarizer->addAudio(std::span<const float>(audio.data() + 16680, 7679), std::nullopt);
    EXPECT_FALSE(diarizer->process());
    diarizer->addAudio(std::span<const float>(audio.data() + 24359, 1), std::nullopt);
    const auto update = diarizer->process();
    ASSERT_TRUE(update);
    EXPECT_EQ(calls->lengths.size(), 2u);
    EXPECT_EQ(calls->lengths[1][0], 112);
    EXPECT_EQ(calls->lengths[1][2], 6);  // the first chunk's core went to the FIFO
    EXPECT_EQ(diarizer->numFramesProcessed(), 12);
    EXPECT_EQ(update->chunkResult.startFrame, 6);
}

TEST(SortformerDiarizer, FinalizeSession) {
    LogCapture capture;
    auto shortOne = readyDiarizer();
    const auto second = tone(300, 1.0);
    shortOne->addAudio(second, std::nullopt);
    EXPECT_FALSE(shortOne->finalizeSession());  // 101 mel frames: too few for a chunk

    auto diarizer = readyDiarizer();
    const auto audio = tone(300, 3.0);
    diarizer->addAudio(audio, 16000.0);  // the target rate given explicitly: no conversion
    const auto update = diarizer->finalizeSession();
    ASSERT_TRUE(update);
    EXPECT_FALSE(diarizer->timeline()->speakers().empty());
    EXPECT_FALSE(diarizer->finalizeSession());
    diarizer->addAudio(audio, std::nullopt);
    diarizer->addAudio(audio, std::nullopt);
    int warnings = 0;
    for (const auto& e : capture.log().entries())
        if (e.message.find("Audio added after finalizeSession is ignored") != std::string::npos) ++warnings;
    EXPECT_EQ(warnings, 1);
    diarizer->reset();
    diarizer->addAudio(tone(300, 1.1), std::nullopt);
    EXPECT_TRUE(diarizer->process());
}

TEST(SortformerDiarizer, WithoutModelsOnlyBuffering) {
    SortformerDiarizer diarizer(SortformerConfig::defaultConfig(), DiarizerTimelineConfig::sortformerDefault());
    EXPECT_FALSE(diarizer.isAvailable());
    EXPECT_NO_THROW(diarizer.addAudio(tone(300, 2.0), std::nullopt));
    EXPECT_THROW(diarizer.process(), SortformerError);
    EXPECT_THROW(diarizer.finalizeSession(), SortformerError);
    EXPECT_THROW(diarizer.processComplete(tone(300, 2.0), std::nullopt, std::nullopt, true, {}), SortformerError);
    EXPECT_EQ(diarizer.enrollSpeaker({}, std::nullopt, std::nullopt, false), nullptr);  // needs no models
}

TEST(SortformerDiarizer, ProcessCompleteFindsTwoVoices) {
    auto diarizer = readyDiarizer();
    auto audio = tone(300, 3.0);
    const auto high = tone(3000, 3.0);
    audio.insert(audio.end(), high.begin(), high.end());
    int64_t lastChunks = 0;
    const auto timeline = diarizer->processComplete(audio, std::nullopt, std::nullopt, true,
                                                    [&](int64_t done, int64_t total, int64_t chunks) {
                                                        EXPECT_LE(done, total);
                                                        lastChunks = chunks;
                                                    });
    EXPECT_GT(lastChunks, 10);
    const auto speakers = timeline->speakers();
    EXPECT_TRUE(speakers.count(0));
    EXPECT_TRUE(speakers.count(1));
    EXPECT_EQ(diarizer->numFramesProcessed(), timeline->numFrames());
}

TEST(SortformerDiarizer, EnrolmentNamesTheMatchedSlot) {
    LogCapture capture;
    auto diarizer = readyDiarizer();
    EXPECT_EQ(diarizer->enrollSpeaker(tone(300, 1.0), std::nullopt, "Ada", false), nullptr);
    EXPECT_TRUE(capture.contains("Failed to enroll speaker named 'Ada': not enough audio was provided. Please provide at least 1.04 seconds of speech."));
    const auto ada = diarizer->enrollSpeaker(tone(300, 3.0), std::nullopt, "Ada", false);
    ASSERT_NE(ada, nullptr);
    EXPECT_EQ(ada->index(), 0);
    EXPECT_EQ(ada->name(), "Ada");
    EXPECT_TRUE(capture.contains("Enrolled speaker named 'Ada' with 48000 samples (3.0s)"));
    EXPECT_EQ(diarizer->timeline()->speakers().size(), 1u);
    EXPECT_FALSE(diarizer->timeline()->hasSegments());
    EXPECT_GT(diarizer->state().fifoLength + diarizer->state().spkcacheLength, 0);

    EXPECT_EQ(diarizer->enrollSpeaker(tone(300, 3.0), std::nullopt, "Bob", false), nullptr);
    EXPECT_TRUE(capture.contains("diarizer matched existing speaker 'Ada' at index 0 and overwritingAssignedSpeakerName=false"));
    EXPECT_EQ(diarizer->timeline()->speakers().at(0)->name(), "Ada");
    const auto bob = diarizer->enrollSpeaker(tone(300, 3.0), std::nullopt, "Bob", true);
    ASSERT_NE(bob, nullptr);
    EXPECT_EQ(bob->name(), "Bob");

    const auto carol = diarizer->enrollSpeaker(tone(3000, 3.0), std::nullopt, "Carol", false);
    ASSERT_NE(carol, nullptr);
    EXPECT_EQ(carol->index(), 1);
    // A one-shot run right after enrolment keeps the enrolled speakers.
    const auto timeline = diarizer->processComplete(tone(300, 3.0), std::nullopt, std::nullopt, true, {});
    EXPECT_EQ(timeline->speakers().at(0)->name(), "Bob");
    EXPECT_EQ(timeline->speakers().at(1)->name(), "Carol");
}

TEST(SortformerModels, OutputFallbacksAndEmbeddedConfig) {
    const auto config = SortformerConfig::defaultConfig();
    SortformerModels plain(config, fakeSortformerModel(config, nullptr, true, true), 0);
    const auto out = plain.runMainModel(std::vector<float>(112 * 128, -20.0f), 112, {}, 0, {}, 0);
    EXPECT_EQ(out.chunkLength, 14);
    EXPECT_EQ(out.predictions.size(), 14u * 4);
    EXPECT_FALSE(plain.embeddedConfig());

    ml::ModelDescription d;
    d.metadata = {{"chunk_len", "+6"}, {"chunk_left_context", "1"}, {"chunk_right_context", "7"}, {"fifo_len", "40"},
                  {"spkcache_len", "188"}};
    auto emptyLengths = std::make_shared<FunctionModel>(d, [](const ml::FeatureProvider&, int) {
        return std::map<std::string, ml::FeatureValue>{
            {"speaker_preds", ml::FeatureValue::fromMultiArray(ml::MultiArray({1, 1, 4}, ml::MultiArrayDataType::Float32))},
            {"chunk_pre_encoder_lengths_out", ml::FeatureValue::fromMultiArray(ml::MultiArray({0}, ml::MultiArrayDataType::Int32))}};
    });
    SortformerModels metadata(config, emptyLengths, 0);
    EXPECT_EQ(metadata.embeddedConfig(), (SortformerModels::EmbeddedConfig{6, 1, 7, 40, 188}));
    try {
        metadata.runMainModel({}, 0, {}, 0, {}, 0);
        FAIL();
    } catch (const SortformerError& e) {
        EXPECT_EQ(e.message(), "Missing chunk_pre_encoder_lengths or chunk_pre_encoder_lengths_out");
    }
    d.metadata["fifo_len"] = "40ms";
    SortformerModels bad(config, std::make_shared<FunctionModel>(d, [](const ml::FeatureProvider&, int) {
                             return std::map<std::string, ml::FeatureValue>{};
                         }), 0);
    EXPECT_FALSE(bad.embeddedConfig());
}

TEST(SortformerModels, DefaultComputeUnits) {
    LogCapture capture;
    const auto high = SortformerConfig::preset(ModelNames::Sortformer::Variant::highContextV2_1);
    const uint64_t gib = 1ULL << 30;
    EXPECT_EQ(SortformerModels::defaultComputeUnits(high, gib * 15 / 2), ml::ComputeUnits::cpuOnly);
    EXPECT_TRUE(capture.contains("Loading large fp16 highContextV2_1 head on a 8GB device"));
    EXPECT_EQ(SortformerModels::defaultComputeUnits(high, gib * 8), ml::ComputeUnits::all);
    auto palettized = high;
    palettized.precision = ModelNames::Sortformer::ModelPrecision::palettized;
    EXPECT_EQ(SortformerModels::defaultComputeUnits(palettized, gib), ml::ComputeUnits::all);
    EXPECT_EQ(SortformerModels::defaultComputeUnits(SortformerConfig::defaultConfig(), gib), ml::ComputeUnits::all);
    auto none = SortformerConfig::defaultConfig();
    none.modelVariant.reset();
    try {
        SortformerModels::loadFromHub(none);
        FAIL();
    } catch (const SortformerError& e) {
        EXPECT_STREQ(e.what(), "Failed to load Sortformer model: Unsupported Sortformer configuration");
    }
}

// An offline model whose speaker 0 follows the window's first mel bin and
// speaker 1 the rest; it records the valid lengths.
std::shared_ptr<FunctionModel> fakeOfflineModel(std::vector<int64_t>* lengths) {
    ml::ModelDescription d;
    return std::make_shared<FunctionModel>(d, [lengths](const ml::FeatureProvider& in, int) {
        const int64_t n = in.featureValue("mel_length")->multiArrayValue().data<int32_t>()[0];
        lengths->push_back(n);
        ml::MultiArray preds({1, 384, 4}, ml::MultiArrayDataType::Float32);
        for (int64_t t = 0; t < 384; ++t) preds.data<float>()[t * 4] = t * 8 < n ? 0.9f : 0.0f;
        return std::map<std::string, ml::FeatureValue>{{"speaker_preds", ml::FeatureValue::fromMultiArray(preds)}};
    });
}

TEST(OfflineSortformerDiarizer, WindowsAndMerging) {
    LogCapture capture;
    OfflineSortformerDiarizer diarizer;
    EXPECT_THROW(diarizer.process(tone(300, 1.0)), SortformerError);
    std::vector<int64_t> lengths;
    diarizer.initializeWithModels(OfflineSortformerModels(fakeOfflineModel(&lengths), 0, diarizer.config()));
    EXPECT_EQ(diarizer.process(std::vector<float>{})->numFrames(), 0);
    EXPECT_TRUE(lengths.empty());
    // 3000 mel frames: (N + 512 - 400)/160 + 1 with centre padding -> N = 479,728 samples.
    auto timeline = diarizer.process(std::vector<float>(479728, 0.1f));
    EXPECT_EQ(lengths, (std::vector<int64_t>{3000}));
    EXPECT_TRUE(capture.contains("Offline diarization: 1 window(s), 375 frames"));
    EXPECT_EQ(timeline->numFrames(), 375);
    lengths.clear();
    diarizer.process(std::vector<float>(491248, 0.1f));  // 3072 mel frames
    EXPECT_EQ(lengths, (std::vector<int64_t>{3072, 800}));
}

TEST(OfflineSortformerDiarizer, AlignSpeakersPicksTheBestPermutation) {
    // Window speaker 0 matches merged slot 2, 1 matches 0, 2 matches 1, 3 matches 3.
    std::vector<float> merged = {0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0};
    std::vector<float> fresh = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    const auto mapping = OfflineSortformerDiarizer::alignSpeakers(merged, fresh, 3, 4);
    EXPECT_EQ(mapping, (std::vector<int>{2, 0, 1, 3}));
    EXPECT_EQ(OfflineSortformerDiarizer::alignSpeakers(std::vector<float>(12, 0), std::vector<float>(12, 0), 3, 4),
              (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(OfflineSortformerDiarizer::alignSpeakers(merged, fresh, 4, 4), (std::vector<int>{0, 1, 2, 3}));
}

} // namespace
} // namespace brannowick

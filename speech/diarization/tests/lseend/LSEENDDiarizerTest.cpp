#include "speech/diarization/lseend/LSEENDDiarizer.h"
#include "speech/diarization/lseend/LSEENDError.h"

#include "TinyLSEENDModel.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>

using namespace brannowick;
using namespace brannowick::test;
namespace fs = std::filesystem;

namespace {

class LSEEND : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "brannowick-lseend-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        model = LSEENDModel::load(writeTinyLSEENDModel(dir / "tiny.mlmodelc"), ml::ComputeUnits::cpuOnly);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Loud and quiet stretches at 1.6 kHz.
    static std::vector<float> speech(int samples, int seed = 1) {
        std::vector<float> v(static_cast<std::size_t>(samples));
        for (int i = 0; i < samples; ++i)
            v[static_cast<std::size_t>(i)] = ((i / 400) % 2 ? 0.8f : 0.001f) * std::sin(0.7f * static_cast<float>(i * seed));
        return v;
    }
    static float stateValue(LSEENDInput& input) { return static_cast<float>(input.state().encRetKv.value(0)); }

    fs::path dir;
    std::shared_ptr<LSEENDModel> model;
};

} // namespace

TEST_F(LSEEND, ModelReadsItsConfigAndAdvancesItsState) {
    const auto& m = model->metadata();
    EXPECT_EQ(m.melFrames(), 7);
    EXPECT_EQ(m.nFFT(), 32);
    LSEENDInput input(m);
    const std::vector<float> mel(28, 0.5f);
    input.loadInputs(mel, std::vector<float>{0, 1});
    EXPECT_EQ(input.warmupFrames, 1);
    const auto rows = model->predict(input);
    ASSERT_EQ(rows.size(), 2u);  // one kept frame, two speakers
    EXPECT_NEAR(rows[0], 1 / (1 + std::exp(-4.0f)), 1e-5);
    EXPECT_FLOAT_EQ(stateValue(input), 1);
    input.loadInputs(mel, std::vector<float>{0, 0});
    EXPECT_TRUE(model->predict(input).empty());  // all warm-up, the state still advances
    EXPECT_FLOAT_EQ(stateValue(input), 2);
    EXPECT_THROW(input.loadInputs(std::vector<float>(27), std::vector<float>{1, 1}), LSEENDError);
}

TEST_F(LSEEND, ModelWithoutConfigIsRefused) {
    const auto folder = writeTinyLSEENDModel(dir / "noconfig.mlmodelc");
    std::ofstream(folder / "metadata.json") << R"([{"userDefinedMetadata": {}}])";
    try {
        LSEENDModel::load(folder, ml::ComputeUnits::cpuOnly);
        FAIL();
    } catch (const LSEENDError& e) {
        EXPECT_STREQ(e.what(), "No `config` found in model metadata");
    }
}

TEST_F(LSEEND, OneBlockAndManySmallBlocksGiveTheSameWindows) {
    const auto audio = speech(3200);
    LSEENDFeatureProvider whole(model->metadata()), pieces(model->metadata());
    whole.enqueueAudio(audio, std::nullopt, true);
    for (std::size_t i = 0; i < audio.size(); i += 13)
        pieces.enqueueAudio(std::span<const float>(audio).subspan(i, std::min<std::size_t>(13, audio.size() - i)), std::nullopt, false);
    int windows = 0;
    for (;;) {
        auto* a = whole.emitNextChunk();
        auto* b = pieces.emitNextChunk();
        ASSERT_EQ(a == nullptr, b == nullptr);
        if (!a) break;
        ++windows;
        for (int64_t i = 0; i < a->melFeatures.count(); ++i) ASSERT_FLOAT_EQ(a->melFeatures.value(i), b->melFeatures.value(i));
        EXPECT_EQ(a->warmupFrames, b->warmupFrames);
    }
    EXPECT_GT(windows, 40);
}

TEST_F(LSEEND, StreamingFeedsTheTimelineAndFinalizesOnce) {
    LSEENDDiarizer diarizer(model);
    EXPECT_TRUE(diarizer.isAvailable());
    EXPECT_EQ(diarizer.numSpeakers(), std::optional<int64_t>(2));
    EXPECT_EQ(diarizer.targetSampleRate(), std::optional<int64_t>(1600));
    LSEENDDiarizer small(model);
    EXPECT_FALSE(small.process(std::vector<float>(10, 0.1f), std::nullopt));  // less than one model input
    EXPECT_EQ(small.timeline()->numFinalizedFrames(), 0);
    const auto audio = speech(4800);
    for (std::size_t i = 0; i < audio.size(); i += 500)
        diarizer.process(std::span<const float>(audio).subspan(i, std::min<std::size_t>(500, audio.size() - i)), std::nullopt);
    ASSERT_TRUE(diarizer.finalizeSession());
    EXPECT_FALSE(diarizer.finalizeSession());
    EXPECT_TRUE(diarizer.timeline()->hasSegments());
    // 4800 samples of 32-sample frames, plus the flush: the first convDelay frame is masked.
    EXPECT_GE(diarizer.numFramesProcessed(), 4800 / 32);

    // The same audio as one complete run gives the same frames.
    LSEENDDiarizer complete(model);
    const auto timeline = complete.processComplete(audio, std::nullopt, std::nullopt, true, {});
    EXPECT_EQ(timeline->finalizedPredictions(), diarizer.timeline()->finalizedPredictions());
    diarizer.reset();
    EXPECT_EQ(diarizer.numFramesProcessed(), 0);
    diarizer.process(audio, std::nullopt);
    EXPECT_TRUE(diarizer.finalizeSession());  // works again after a reset

    diarizer.cleanup();
    EXPECT_FALSE(diarizer.isAvailable());
    EXPECT_THROW(diarizer.process(std::vector<float>(10, 0.1f), std::nullopt), LSEENDError);
    diarizer.addAudio({}, std::nullopt);  // empty audio is quiet even without a model
}

TEST_F(LSEEND, CompleteRunReportsProgressPerChunk) {
    LSEENDDiarizer diarizer(model);
    std::vector<std::tuple<int64_t, int64_t, int64_t>> calls;
    diarizer.processComplete(speech(1600), std::nullopt, std::nullopt, false,
                             [&](int64_t done, int64_t total, int64_t chunks) { calls.emplace_back(done, total, chunks); });
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(std::get<0>(calls.back()), std::get<1>(calls.back()));
    EXPECT_EQ(std::get<2>(calls.back()), static_cast<int64_t>(calls.size()));
}

TEST_F(LSEEND, EnrolmentNamesTheLoudestSlotOrRollsBackEverything) {
    LSEENDDiarizer diarizer(model);
    diarizer.process(speech(1600), std::nullopt);
    const auto framesBefore = diarizer.numFramesProcessed();
    const auto fedBefore = diarizer.framesFedToModel();
    const auto predictionsBefore = diarizer.timeline()->finalizedPredictions();

    // Silence has no segments: everything is rolled back.
    EXPECT_FALSE(diarizer.enrollSpeaker(std::vector<float>(800, 0.0f), std::nullopt, std::string("Nobody"), false));
    EXPECT_EQ(diarizer.numFramesProcessed(), framesBefore);
    EXPECT_EQ(diarizer.framesFedToModel(), fedBefore);
    EXPECT_EQ(diarizer.timeline()->finalizedPredictions(), predictionsBefore);
    // The restored session continues exactly where it was.
    LSEENDDiarizer twin(model);
    twin.process(speech(1600), std::nullopt);
    const auto a = diarizer.process(speech(1600, 3), std::nullopt);
    const auto b = twin.process(speech(1600, 3), std::nullopt);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->chunkResult.finalizedPredictions, b->chunkResult.finalizedPredictions);

    // A loud sample: the slot that carried most of it is named, the timeline starts again.
    const auto ada = diarizer.enrollSpeaker(std::vector<float>(1600, 0.9f), std::nullopt, std::string("Ada"), false);
    ASSERT_TRUE(ada);
    EXPECT_EQ(diarizer.timeline()->speakers().at(ada->index()), ada);
    EXPECT_EQ(ada->name(), std::optional<std::string>("Ada"));
    EXPECT_EQ(diarizer.numFramesProcessed(), 0);
    EXPECT_EQ(diarizer.framesFedToModel(), 0);
    EXPECT_FALSE(diarizer.timeline()->hasSegments());
    // Every slot named: without the overwrite flag a new name is refused and nothing changes.
    diarizer.timeline()->upsertSpeaker(std::string("Zed"), 1 - ada->index());
    EXPECT_FALSE(diarizer.enrollSpeaker(std::vector<float>(1600, 0.9f), std::nullopt, std::string("Bob"), false));
    EXPECT_EQ(ada->name(), std::optional<std::string>("Ada"));
    EXPECT_EQ(diarizer.timeline()->speakers().size(), 2u);
    // With it, the slot is renamed.
    const auto bob = diarizer.enrollSpeaker(std::vector<float>(1600, 0.9f), std::nullopt, std::string("Bob"), true);
    ASSERT_TRUE(bob);
    EXPECT_EQ(bob->name(), std::optional<std::string>("Bob"));
}

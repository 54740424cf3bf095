#include "speech/diarization/nemotron3/Nemotron3Diarizer.h"
#include "speech/diarization/nemotron3/Nemotron3Error.h"
#include "speech/diarization/tests/pipeline/FakeDiarizerModels.h"
#include "speech/diarization/tests/records/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace brannowick;
using brannowick::test::FunctionModel;

namespace {

using Features = std::map<std::string, ml::FeatureValue>;

// Speaker 0 everywhere at 0.9; records the inputs of every call.
std::shared_ptr<FunctionModel> monolithicFake(const Nemotron3Config& c, std::vector<Features>* calls = nullptr,
                                              bool withEmbeddings = true) {
    return std::make_shared<FunctionModel>(ml::ModelDescription{}, [=](const ml::FeatureProvider& in, int) {
        if (calls) {
            Features seen;
            // The models reuse their input arrays: keep copies of what this call saw.
            for (const auto& name : in.featureNames()) {
                const auto array = in.featureValue(name)->multiArrayValue();
                ml::MultiArray copy(array.shape(), array.dataType());
                for (int64_t i = 0; i < array.count(); ++i) copy.setValue(i, array.value(i));
                seen.emplace(name, ml::FeatureValue::fromMultiArray(copy));
            }
            calls->push_back(seen);
        }
        ml::MultiArray preds({1, c.packedFrames(), c.numSpeakers}, ml::MultiArrayDataType::Float32);
        ml::MultiArray hires({1, c.packedFrames() * c.upsampleFactor, c.numSpeakers}, ml::MultiArrayDataType::Float32);
        for (int64_t r = 0; r < c.packedFrames(); ++r) preds.setValue(r * c.numSpeakers, 0.9);
        for (int64_t r = 0; r < c.packedFrames() * c.upsampleFactor; ++r) hires.setValue(r * c.numSpeakers, 0.9);
        Features out{{"speaker_preds", ml::FeatureValue::fromMultiArray(preds)},
                     {"speaker_preds_10ms", ml::FeatureValue::fromMultiArray(hires)}};
        if (withEmbeddings)
            out.emplace("chunk_pre_encode_embs", ml::FeatureValue::fromMultiArray(ml::MultiArray(
                                                     {1, c.chunkEncFrames(), c.preEncoderDims}, ml::MultiArrayDataType::Float32)));
        return out;
    });
}

Nemotron3Models modelsFor(const Nemotron3Config& c, std::shared_ptr<ml::Model> model) {
    std::optional<std::vector<float>> projection;
    if (c.splitGraph) projection = std::vector<float>(1024 * 512, 0.001f);
    return Nemotron3Models(c, std::move(model), std::vector<float>(512, 0.5f), projection, 0.1);
}

std::vector<float> tone(std::size_t n) {
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = 0.3f * std::sin(0.05f * static_cast<float>(i));
    return v;
}

} // namespace

TEST(Nemotron3Diarizer, StreamingReturnsTheStreamsFramesExactly) {
    const auto& c = Nemotron3Config::fast();
    Nemotron3Diarizer diarizer(c, modelsFor(c, monolithicFake(c)));
    const auto audio = tone(20000);
    diarizer.appendAudio(std::span<const float>(audio).first(16736));
    const auto first = diarizer.processBufferedAudio();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].frameCount, 72);
    EXPECT_FLOAT_EQ(first[0].probabilities[0], 0.9f);
    diarizer.appendAudio(std::span<const float>(audio).subspan(16736));
    EXPECT_TRUE(diarizer.processBufferedAudio().empty());
    const auto rest = diarizer.finishStream();
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].frameCount, 54);  // 7 encoder frames would give 56
    EXPECT_EQ(diarizer.streamedFrameCount(), 126);
    EXPECT_TRUE(diarizer.finishStream().empty());
    diarizer.appendAudio(audio);  // ignored once finished
    EXPECT_TRUE(diarizer.processBufferedAudio().empty());
    diarizer.reset();
    EXPECT_EQ(diarizer.streamedFrameCount(), 0);
    diarizer.appendAudio(audio);
    EXPECT_EQ(diarizer.processBufferedAudio().size(), 1u);
}

TEST(Nemotron3Diarizer, WholeRecordingWithAndWithoutSpeechMask) {
    const auto& c = Nemotron3Config::fast();
    std::vector<Features> calls;
    Nemotron3Diarizer diarizer(c, modelsFor(c, monolithicFake(c, &calls)));
    const auto result = diarizer.processComplete(tone(20000));
    EXPECT_EQ(result.frameCount, 126);
    EXPECT_EQ(result.probabilities.size(), 126u * 8);
    EXPECT_EQ(diarizer.lastProfile().chunkCount, 2);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].at("chunk_lengths").multiArrayValue().value(0), 104);
    EXPECT_EQ(calls[1].at("chunk_lengths").multiArrayValue().value(0), 54);
    EXPECT_EQ(calls[1].at("fifo_lengths").multiArrayValue().value(0), 9);

    const auto silent = diarizer.processComplete(tone(20000), std::vector<bool>(10, false));
    EXPECT_EQ(silent.frameCount, 126);
    EXPECT_TRUE(std::all_of(silent.probabilities.begin(), silent.probabilities.end(), [](float p) { return p == 0; }));
    EXPECT_EQ(diarizer.lastProfile().chunkCount, 0);
    EXPECT_EQ(diarizer.lastProfile().skippedChunks, 2);

    const auto empty = diarizer.processComplete({});
    EXPECT_EQ(empty.frameCount, 0);
    EXPECT_TRUE(empty.probabilities.empty());
    EXPECT_EQ(diarizer.lastProfile().chunkCount, 0);
}

TEST(Nemotron3Diarizer, SegmentsFromProbabilities) {
    std::vector<float> p(40 * 2, 0.0f);
    for (int f = 10; f < 20; ++f) p[static_cast<std::size_t>(f * 2)] = 0.9f;
    for (int f = 30; f < 33; ++f) p[static_cast<std::size_t>(f * 2)] = 0.9f;
    for (int f = 34; f < 40; ++f) p[static_cast<std::size_t>(f * 2 + 1)] = 0.6f;
    const auto segments = Nemotron3Diarizer::segments(p, 40, 2, 0.5f, 0.01f, 0.05f);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_NEAR(segments[0].startSeconds, 0.1f, 1e-6);
    EXPECT_NEAR(segments[0].endSeconds, 0.2f, 1e-6);
    EXPECT_EQ(segments[1].speakerIndex, 1);
    EXPECT_NEAR(segments[1].endSeconds, 0.4f, 1e-6);  // runs to the last frame
}

TEST(Nemotron3Models, ChunkLengthsBackingsAndTheSplitForm) {
    const auto& c = Nemotron3Config::fast();
    Nemotron3StreamingState state(c);
    auto models = modelsFor(c, monolithicFake(c));
    const std::vector<float> chunk(static_cast<std::size_t>(c.chunkMelFrames() * 128), 0.1f);
    for (auto [valid, encoder] : {std::pair{104, 13}, {97, 13}, {96, 12}})
        EXPECT_EQ(models.run(chunk, valid, state, c).chunkLength, encoder) << valid;
    EXPECT_THROW(models.runSplit(chunk, 104, state, c), Nemotron3Error);

    // A model that refuses output backings: one warning, then no backings at all.
    test::LogCapture capture;
    auto fake = monolithicFake(c);
    auto picky = std::make_shared<FunctionModel>(ml::ModelDescription{}, [](const ml::FeatureProvider&, int) -> Features {
        return {};
    });
    class RefusesBackings : public ml::Model {
    public:
        explicit RefusesBackings(std::shared_ptr<ml::Model> inner) : inner_(std::move(inner)) {}
        const ml::ModelDescription& description() const override { return inner_->description(); }
        const ml::ModelConfiguration& configuration() const override { return inner_->configuration(); }
        std::unique_ptr<ml::FeatureProvider> prediction(const ml::FeatureProvider& in,
                                                        const ml::PredictionOptions& options) const override {
            if (!options.outputBackings.empty()) throw ml::ModelError(ml::ModelError::Kind::predictionFailed, "no backings");
            return inner_->prediction(in, options);
        }
    private:
        std::shared_ptr<ml::Model> inner_;
    };
    auto refusing = modelsFor(c, std::make_shared<RefusesBackings>(fake));
    refusing.run(chunk, 104, state, c);
    refusing.run(chunk, 104, state, c);
    EXPECT_FALSE(refusing.usesOutputBackings());
    EXPECT_EQ(capture.log().messages("Nemotron3Models").size(), 1u);

    const auto split = *Nemotron3Config::preset("fast32-split");
    std::vector<Features> calls;
    auto splitModels = modelsFor(split, monolithicFake(split, &calls, false));
    Nemotron3StreamingState fresh(split);
    const std::vector<float> splitChunk(static_cast<std::size_t>(split.chunkMelFrames() * 128), 1.0f);
    const auto out = splitModels.runSplit(splitChunk, 288, fresh, split);
    EXPECT_EQ(out.chunkLength, 36);
    EXPECT_EQ(out.chunkEmbeddings.size(), static_cast<std::size_t>(split.chunkEncFrames() * 512));
    EXPECT_NEAR(out.chunkEmbeddings[0], 1.024f, 1e-4);  // 1024 x 1.0 x 0.001
    const auto bias = calls[0].at("attn_bias").multiArrayValue();
    const auto mask = calls[0].at("output_mask").multiArrayValue();
    EXPECT_EQ(bias.count(), 340);
    EXPECT_EQ(bias.value(35), 0.0);
    EXPECT_EQ(bias.value(36), -30000.0);
    EXPECT_EQ(mask.value(35), 1.0);
    EXPECT_EQ(mask.value(36), 0.0);
    const auto packed = calls[0].at("packed").multiArrayValue();
    EXPECT_NEAR(packed.value(35 * 512), 1.024, 1e-4);
    EXPECT_EQ(packed.value(36 * 512), 0.0);
}

TEST(Nemotron3Models, ReadsPaddedRowsWithoutThePadding) {
    auto padded = ml::MultiArray::withStrides({1, 2, 3}, ml::MultiArrayDataType::Float32, {32, 16, 1});
    for (int r = 0; r < 2; ++r)
        for (int k = 0; k < 3; ++k) padded.data<float>()[r * 16 + k] = static_cast<float>(r * 3 + k);
    EXPECT_EQ(Nemotron3Models::readFloats(padded), (std::vector<float>{0, 1, 2, 3, 4, 5}));
}

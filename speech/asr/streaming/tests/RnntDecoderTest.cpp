// The greedy RNN-T decoder over coded fake models: frame ranges, two tokens
// per frame, the end-of-utterance stop, state carried across chunks, the
// fused path and missing or malformed outputs.
#include "speech/asr/ASRError.h"
#include "speech/asr/streaming/RnntDecoder.h"
#include "speech/asr/streaming/testing/FakeStreamingModels.h"

#include <gtest/gtest.h>

namespace brannowick {
namespace {

using namespace testing;
using ml::MultiArray;
using ml::MultiArrayDataType;

// An encoder output [1, 4, T] whose frames carry the given codes (blank elsewhere).
MultiArray coded(const std::vector<FrameCodes>& frames) {
    const auto t = static_cast<int64_t>(frames.size());
    MultiArray out({1, kCodesPerFrame, t}, MultiArrayDataType::Float32);
    for (int64_t f = 0; f < t; ++f)
        for (int d = 0; d < kCodesPerFrame; ++d) {
            const auto& codes = frames[static_cast<std::size_t>(f)];
            out.setValue(d * t + f, d < static_cast<int>(codes.size()) ? codes[static_cast<std::size_t>(d)] : kStreamingBlank);
        }
    return out;
}

struct Models {
    std::shared_ptr<FakePredictionNetwork> decoder = std::make_shared<FakePredictionNetwork>();
    std::shared_ptr<CodedJoint> joint = std::make_shared<CodedJoint>();
    std::shared_ptr<CodedFusedModel> fused = std::make_shared<CodedFusedModel>();
};

TEST(RnntDecoder, DecodesOnlyTheValidFrames) {
    struct Case {
        std::optional<int> valid;
        std::vector<int> tokens;
    };
    const Case cases[] = {{2, {5, 6}}, {5, {5, 6, 7}}, {std::nullopt, {5, 6, 7}}};
    for (const auto& c : cases) {
        Models m;
        RnntDecoder decoder(m.decoder, m.joint);
        const auto result = decoder.decodeWithEOU(coded({{5}, {6}, {7}}), 0, c.valid);
        EXPECT_EQ(result.tokenIds, c.tokens);
        EXPECT_FALSE(result.eouDetected);
    }
    Models m;
    RnntDecoder decoder(m.decoder, m.joint);
    const auto skipped = decoder.decodeWithEOU(coded({{5}, {6}, {7}}), 3, std::nullopt);
    EXPECT_TRUE(skipped.tokenIds.empty());
    EXPECT_FALSE(skipped.eouDetected);
    EXPECT_EQ(m.joint->predictions.load(), 0);
    EXPECT_EQ(m.decoder->predictions.load(), 0);
}

TEST(RnntDecoder, AtMostTwoTokensPerFrame) {
    Models m;
    RnntDecoder decoder(m.decoder, m.joint);
    const auto result = decoder.decodeWithEOU(coded({{10, 11, 12}, {13}}), 0, std::nullopt);
    EXPECT_EQ(result.tokenIds, (std::vector<int>{10, 11, 13}));
    EXPECT_EQ(result.tokenFrames, (std::vector<int>{0, 0, 1}));
    // Frame 0: two steps (12 never asked); frame 1: token then blank.
    EXPECT_EQ(m.joint->predictions.load(), 4);
    EXPECT_EQ(m.decoder->targets(), (std::vector<int>{1026, 10, 11, 13}));
    EXPECT_EQ(decoder.lastToken(), 13);
    // Three tokens advanced the state; the blank step did not.
    EXPECT_EQ(decoder.hState().value(0), 3.0);
    EXPECT_EQ(decoder.cState().value(639), 3.0);
}

TEST(RnntDecoder, StopsOnTheEndOfUtteranceToken) {
    Models m;
    RnntDecoder decoder(m.decoder, m.joint);
    const auto result = decoder.decodeWithEOU(coded({{20}, {kStreamingEou}, {21}}), 0, std::nullopt);
    EXPECT_EQ(result.tokenIds, std::vector<int>{20});
    EXPECT_EQ(result.tokenFrames, std::vector<int>{0});
    EXPECT_TRUE(result.eouDetected);
    EXPECT_EQ(decoder.lastToken(), 20);
    EXPECT_EQ(decoder.hState().value(0), 1.0);

    // A token then the end-of-utterance token on one frame.
    const auto both = decoder.decodeWithEOU(coded({{30, kStreamingEou}}), 0, std::nullopt);
    EXPECT_EQ(both.tokenIds, std::vector<int>{30});
    EXPECT_TRUE(both.eouDetected);
}

TEST(RnntDecoder, StateCarriesAcrossChunksUntilReset) {
    Models m;
    RnntDecoder decoder(m.decoder, m.joint);
    decoder.decodeWithEOU(coded({{40}}), 0, std::nullopt);
    decoder.decodeWithEOU(coded({{41}}), 0, std::nullopt);
    // Each chunk ends its frame with a blank step on the last token.
    EXPECT_EQ(m.decoder->targets(), (std::vector<int>{1026, 40, 40, 41}));
    decoder.resetState();
    EXPECT_EQ(decoder.lastToken(), RnntDecoder::kBlankId);
    EXPECT_EQ(decoder.hState().value(0), 0.0);
    decoder.decodeWithEOU(coded({{42}}), 0, std::nullopt);
    EXPECT_EQ(m.decoder->targets()[4], 1026);
}

TEST(RnntDecoder, FusedModelDoesOnePredictionPerStep) {
    Models m;
    RnntDecoder decoder(m.decoder, m.joint, m.fused);
    EXPECT_TRUE(decoder.usesFusedModel());
    const auto result = decoder.decodeWithEOU(coded({{50, 51}, {kStreamingBlank}}), 0, std::nullopt);
    EXPECT_EQ(result.tokenIds, (std::vector<int>{50, 51}));
    EXPECT_EQ(m.fused->predictions.load(), 3);
    EXPECT_EQ(m.decoder->predictions.load(), 0);
    EXPECT_EQ(m.joint->predictions.load(), 0);
    EXPECT_EQ(decoder.hState().value(0), 2.0);
}

// A prediction network that returns two time steps, the last one holding the target.
class TwoStepPredictionNetwork final : public FakeModel {
public:
    explicit TwoStepPredictionNetwork(int steps) : FakeModel({"targets", "target_length", "h_in", "c_in"}, {"decoder", "h_out", "c_out"}), steps_(steps) {}

private:
    std::unique_ptr<ml::FeatureProvider> predict(const ml::FeatureProvider& in, const ml::PredictionOptions&) const override {
        const int target = static_cast<int>(in.featureValue("targets")->multiArrayValue().value(0));
        MultiArray features({1, 640, steps_}, MultiArrayDataType::Float32);
        for (int s = 0; s < steps_; ++s) features.setValue(s, s + 1 == steps_ ? target : 999);
        return std::make_unique<ml::DictionaryFeatureProvider>(std::map<std::string, ml::FeatureValue>{
            {"decoder", ml::FeatureValue::fromMultiArray(features)},
            {"h_out", in.featureValue("h_in").value()},
            {"c_out", in.featureValue("c_in").value()}});
    }
    int steps_;
};

TEST(RnntDecoder, UsesTheLastStepOfATimeAxis) {
    for (int steps : {1, 2}) {
        auto joint = std::make_shared<CodedJoint>();
        RnntDecoder decoder(std::make_shared<TwoStepPredictionNetwork>(steps), joint);
        // With the target read back, frame [60, 61] yields both tokens; a
        // stale first step would read 999 and repeat 60.
        const auto result = decoder.decodeWithEOU(coded({{60, 61}}), 0, std::nullopt);
        EXPECT_EQ(result.tokenIds, (std::vector<int>{60, 61})) << steps;
    }
}

TEST(RnntDecoder, MissingAndMalformedOutputs) {
    for (const char* name : {"token_id", "h_out", "c_out"}) {
        Models m;
        m.fused->omitOutputs = {name};
        RnntDecoder decoder(m.decoder, m.joint, m.fused);
        try {
            decoder.decodeWithEOU(coded({{70}}), 0, std::nullopt);
            ADD_FAILURE() << name;
        } catch (const RnntDecoderError& e) {
            EXPECT_EQ(e.outputName(), name);
            EXPECT_EQ(std::string(e.what()), std::string("RNNT decoder missing expected output: ") + name);
        }
        EXPECT_EQ(decoder.lastToken(), RnntDecoder::kBlankId);
    }
    Models m;
    RnntDecoder decoder(m.decoder, m.joint);
    // An encoder output of the wrong rank or type is refused, not read.
    EXPECT_THROW(decoder.decodeWithEOU(MultiArray({1, 4}, MultiArrayDataType::Float32)), ASRError);
    EXPECT_THROW(decoder.decodeWithEOU(MultiArray({1, 4, 2}, MultiArrayDataType::Int32)), ASRError);
}

TEST(RnntDecoder, ReadsStridedEncoderOutput) {
    // [1, 4, 2] laid out time-major in storage: element (0, d, t) at t * 4 + d.
    MultiArray strided = MultiArray::withStrides({1, 4, 2}, MultiArrayDataType::Float32, {8, 1, 4});
    float* data = strided.data<float>();
    for (int k = 0; k < 8; ++k) data[k] = kStreamingBlank;
    data[0] = 80;      // frame 0, code 0
    data[4 + 0] = 81;  // frame 1, code 0
    Models m;
    RnntDecoder decoder(m.decoder, m.joint);
    EXPECT_EQ(decoder.decodeWithEOU(strided).tokenIds, (std::vector<int>{80, 81}));
}

} // namespace
} // namespace brannowick

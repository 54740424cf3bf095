// The encoder frame view and the joint / prediction-network step helpers.
#include "speech/asr/ASRError.h"
#include "speech/asr/EncoderFrameView.h"
#include "speech/asr/TdtModelInference.h"
#include "speech/asr/testing/FakeAsrKit.h"
#include "speech/foundation/ANEMemoryUtils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace brannowick {
namespace {

using ml::MultiArray;
using ml::MultiArrayDataType;

template <class F> std::string processingMessage(F&& f) {
    try {
        f();
    } catch (const ASRError& e) {
        EXPECT_EQ(e.kind(), ASRError::Kind::processingFailed);
        return e.message();
    }
    return "(no error)";
}

TEST(EncoderFrameView, LayoutsAndRefusals) {
    const EncoderFrameView hiddenFirst(MultiArray({1, 1024, 100}, MultiArrayDataType::Float32), 80, 1024);
    EXPECT_EQ(hiddenFirst.count, 80);
    EXPECT_EQ(hiddenFirst.timeAxis, 2);
    EXPECT_EQ(hiddenFirst.timeStride, 1);
    EXPECT_EQ(hiddenFirst.hiddenStride, 100);
    const EncoderFrameView timeFirst(MultiArray({1, 100, 1024}, MultiArrayDataType::Float32), 500, 1024);
    EXPECT_EQ(timeFirst.timeAxis, 1);
    EXPECT_EQ(timeFirst.count, 100);
    const EncoderFrameView square(MultiArray({1, 8, 8}, MultiArrayDataType::Float32), 8, 8);
    EXPECT_EQ(square.hiddenAxis, 1); // axis 1 is tried first

    struct Case {
        std::vector<int64_t> shape;
        int64_t valid;
        MultiArrayDataType type;
        std::string message;
    };
    for (const Case& c : std::vector<Case>{
             {{1, 512, 100}, 80, MultiArrayDataType::Float32, "Encoder hidden size mismatch: [1, 512, 100], expected 1024"},
             {{2, 1024, 100}, 80, MultiArrayDataType::Float32, "Unsupported batch dimension: 2"},
             {{1, 1024, 100}, 0, MultiArrayDataType::Float32, "Encoder output has no frames"},
             {{1, 1024}, 1, MultiArrayDataType::Float32, "Invalid encoder output shape: [1, 1024]"},
             {{1, 1024, 4}, 4, MultiArrayDataType::Float16, "Unsupported encoder output type: Float16"},
         }) {
        EXPECT_EQ(processingMessage([&] { EncoderFrameView(MultiArray(c.shape, c.type), c.valid, 1024); }), c.message);
    }
}

TEST(EncoderFrameView, CopiesFramesThroughStrides) {
    for (auto layout : {testing::FakeEncoder::Layout::hiddenFirst, testing::FakeEncoder::Layout::timeFirst}) {
        MultiArray out = testing::frameIndexEncoderOutput(6, 32, layout);
        const std::vector<int64_t> idx{0, layout == testing::FakeEncoder::Layout::hiddenFirst ? 31 : 4,
                                       layout == testing::FakeEncoder::Layout::hiddenFirst ? 4 : 31};
        out.data<float>()[idx[1] * out.strides()[1] + idx[2] * out.strides()[2]] = 7.5f; // frame 4, element 31
        const EncoderFrameView view(out, 6, 32);
        // Into the joint's aligned step array (stride 16) and into a contiguous buffer.
        MultiArray step = ANEMemoryUtils::createAlignedArray({1, 32, 1}, MultiArrayDataType::Float32, true);
        ASSERT_EQ(step.strides()[1], 16);
        view.copyFrame(4, step.data<float>(), step.strides()[1]);
        EXPECT_EQ(step.data<float>()[0], 4.0f);
        EXPECT_EQ(step.data<float>()[31 * 16], 7.5f);
        std::vector<float> flat(32, -1);
        view.copyFrame(4, flat.data(), 1);
        EXPECT_EQ(flat[0], 4.0f);
        EXPECT_EQ(flat[31], 7.5f);
        EXPECT_EQ(flat[1], 0.0f);
        EXPECT_EQ(processingMessage([&] { view.copyFrame(6, flat.data(), 1); }), "Encoder frame index out of range: 6");
        EXPECT_EQ(processingMessage([&] { view.copyFrame(-1, flat.data(), 1); }), "Encoder frame index out of range: -1");
        EXPECT_EQ(processingMessage([&] { view.copyFrame(0, flat.data(), int64_t(1) << 40); }),
                  "Destination stride exceeds supported range");
    }
}

TEST(TdtModelInference, PrepareDecoderStep) {
    MultiArray timeFirst({1, 1, 640}, MultiArrayDataType::Float32);
    MultiArray hiddenFirst({1, 640, 1}, MultiArrayDataType::Float32);
    for (int k = 0; k < 640; ++k) {
        timeFirst.setValue(k, k * 0.5);
        hiddenFirst.setValue(k, k * 0.5);
    }
    const MultiArray a = TdtModelInference::prepareDecoderStep(timeFirst, std::nullopt);
    const MultiArray b = TdtModelInference::prepareDecoderStep(
        hiddenFirst, ANEMemoryUtils::createAlignedArray({1, 640, 1}, MultiArrayDataType::Float32, true));
    EXPECT_EQ(a.strides()[1], 16);
    for (int k = 0; k < 640; ++k) {
        ASSERT_EQ(a.value(k), k * 0.5);
        ASSERT_EQ(b.value(k), k * 0.5);
    }
    struct Case {
        MultiArray projection;
        std::optional<MultiArray> destination;
        std::string message;
    };
    for (const Case& c : std::vector<Case>{
             {MultiArray({1, 640}, MultiArrayDataType::Float32), std::nullopt, "Invalid decoder projection rank: [1, 640]"},
             {MultiArray({2, 640, 1}, MultiArrayDataType::Float32), std::nullopt, "Unsupported decoder batch dimension: 2"},
             {MultiArray({1, 640, 1}, MultiArrayDataType::Float16), std::nullopt, "Unsupported decoder projection type: Float16"},
             {MultiArray({1, 320, 1}, MultiArrayDataType::Float32), std::nullopt, "Decoder projection hidden size mismatch: [1, 320, 1]"},
             {MultiArray({1, 640, 2}, MultiArrayDataType::Float32), std::nullopt, "Decoder projection time axis must be 1: [1, 640, 2]"},
             {hiddenFirst, MultiArray({1, 640, 2}, MultiArrayDataType::Float32), "Prepared decoder step shape mismatch: 1x640x2"},
         }) {
        EXPECT_EQ(processingMessage([&] { TdtModelInference::prepareDecoderStep(c.projection, c.destination); }), c.message);
    }
}

TEST(TdtModelInference, TypedOutputReaders) {
    MultiArray ids({3}, MultiArrayDataType::Int32);
    ids.data<int32_t>()[2] = 9;
    MultiArray halfLogits({3}, MultiArrayDataType::Float16);
    const ml::DictionaryFeatureProvider result({{"top_k_ids", ml::FeatureValue::fromMultiArray(ids)},
                                                {"top_k_logits", ml::FeatureValue::fromMultiArray(halfLogits)},
                                                {"scalar", ml::FeatureValue::fromInt64(1)}});
    EXPECT_EQ(TdtModelInference::readInt32Output(result, "top_k_ids"), (std::vector<int>{0, 0, 9}));
    EXPECT_EQ(TdtModelInference::readInt32Output(result, "missing"), std::nullopt);
    EXPECT_EQ(TdtModelInference::readFloat32Output(result, "scalar"), std::nullopt);
    EXPECT_EQ(processingMessage([&] { TdtModelInference::readFloat32Output(result, "top_k_logits"); }),
              "Expected Float32 for top_k_logits, got 65552");
    EXPECT_EQ(processingMessage([&] { TdtModelInference::readInt32Output(result, "top_k_logits"); }),
              "Expected Int32 for top_k_logits, got 65552");
    EXPECT_EQ(processingMessage([&] { requireMultiArray(result, "decoder", "Invalid decoder output"); }), "Invalid decoder output");
    const ReusableJointInputProvider provider(ids, halfLogits);
    EXPECT_EQ(provider.featureNames(), (std::set<std::string>{"decoder_step", "encoder_step"}));
    EXPECT_FALSE(provider.featureValue("other"));
}

TEST(TdtModelInference, JointDecisionContract) {
    using D = testing::ScriptedJoint::Decision;
    const MultiArray encoder = testing::frameIndexEncoderOutput(4, 16);
    const EncoderFrameView view(encoder, 4, 16);
    MultiArray step = ANEMemoryUtils::createAlignedArray({1, 16, 1}, MultiArrayDataType::Float32, true);
    const ReusableJointInputProvider provider(step, MultiArray({1, 640, 1}, MultiArrayDataType::Float32));
    const MultiArray id({1, 1, 1}, MultiArrayDataType::Int32), prob({1, 1, 1}, MultiArrayDataType::Float32),
        dur({1, 1, 1}, MultiArrayDataType::Int32);
    ml::PredictionOptions options;
    auto run = [&](const ml::Model& joint, bool topK) {
        return TdtModelInference::runJointDecision(view, 2, joint, step.data<float>(), step.strides()[1], provider, id, prob, dur, topK,
                                                   options);
    };
    const testing::ScriptedJoint plain({D{5, 0.75f, 3}}, D{});
    const JointDecision d = run(plain, false);
    EXPECT_EQ(d.token, 5);
    EXPECT_EQ(d.probability, 0.75f);
    EXPECT_EQ(d.durationBin, 3);
    EXPECT_EQ(plain.framesAsked(), std::vector<int>{2});
    EXPECT_EQ(id.data<int32_t>()[0], 5); // answered through the backing
    EXPECT_FALSE(d.topKIds);

    const testing::ScriptedJoint withTopK({D{5, 0.75f, 0}.withTopK(std::vector<int>{5, 6}, std::vector<float>{1.f, 0.5f})}, D{});
    const JointDecision k = run(withTopK, true);
    EXPECT_EQ(k.topKIds, (std::vector<int>{5, 6}));
    EXPECT_EQ(k.topKLogits, (std::vector<float>{1.f, 0.5f}));

    const testing::ScriptedJoint idsOnly({D{5, 0.5f, 0}.withTopK(std::vector<int>{5}, std::nullopt), D{5, 0.5f, 0}.withTopK(std::vector<int>{5}, std::nullopt)}, D{});
    EXPECT_NO_THROW(run(idsOnly, false)); // top-k not asked: not read
    EXPECT_EQ(processingMessage([&] { run(idsOnly, true); }),
              "Joint decision top-K outputs must be present as a pair (top_k_ids + top_k_logits)");
    const testing::ScriptedJoint mismatch({D{5, 0.5f, 0}.withTopK(std::vector<int>{5, 6}, std::vector<float>{1.f})}, D{});
    EXPECT_EQ(processingMessage([&] { run(mismatch, true); }), "Joint decision top-K length mismatch: 2 vs 1");
    // A joint answering its token id as a float that is no integer is refused, not cast.
    struct FloatIdJoint final : testing::FakeModel {
        explicit FloatIdJoint(double id) : FakeModel({"decoder_step", "encoder_step"}, {"token_id", "token_prob", "duration"}), id_(id) {}
        std::unique_ptr<ml::FeatureProvider> predict(const ml::FeatureProvider&, const ml::PredictionOptions&) const override {
            MultiArray token({1, 1, 1}, MultiArrayDataType::Float32), p({1, 1, 1}, MultiArrayDataType::Float32),
                d({1, 1, 1}, MultiArrayDataType::Int32);
            token.setValue(0, id_);
            return std::make_unique<ml::DictionaryFeatureProvider>(std::map<std::string, ml::FeatureValue>{
                {"token_id", ml::FeatureValue::fromMultiArray(token)},
                {"token_prob", ml::FeatureValue::fromMultiArray(p)},
                {"duration", ml::FeatureValue::fromMultiArray(d)}});
        }
        double id_;
    };
    EXPECT_EQ(run(FloatIdJoint(12), false).token, 12);
    EXPECT_EQ(processingMessage([&] { run(FloatIdJoint(NAN), false); }), "Joint decision returned an invalid token_id");
    EXPECT_EQ(processingMessage([&] { run(FloatIdJoint(1e12), false); }), "Joint decision returned an invalid token_id");
    D twoIds{5, 0.5f, 0};
    twoIds.tokenIdElements = 2;
    const testing::ScriptedJoint badShape({twoIds}, D{});
    EXPECT_EQ(processingMessage([&] { run(badShape, false); }), "Joint decision returned unexpected tensor shapes");
}

} // namespace
} // namespace brannowick

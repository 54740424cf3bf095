#include "speech/asr/streaming/RnntDecoder.h"

#include "speech/asr/ASRError.h"
#include "speech/asr/streaming/internal/StreamingArrays.h"

#include <algorithm>

namespace brannowick {

using streaming::firstInt;
using streaming::frameColumn;
using streaming::multiArrayOutput;

RnntDecoderError::RnntDecoderError(const std::string& name)
    : std::runtime_error("RNNT decoder missing expected output: " + name), name_(name) {}

RnntDecoderError RnntDecoderError::missingOutput(const std::string& name) { return RnntDecoderError(name); }

RnntDecoder::RnntDecoder(std::shared_ptr<const ml::Model> decoderModel, std::shared_ptr<const ml::Model> jointModel,
                         std::shared_ptr<const ml::Model> fusedModel)
    : decoderModel_(std::move(decoderModel)), jointModel_(std::move(jointModel)), fusedModel_(std::move(fusedModel)) {
    resetState();
}

void RnntDecoder::resetState() {
    hState_ = ml::MultiArray({kLayers, 1, kHiddenSize}, ml::MultiArrayDataType::Float32);
    cState_ = ml::MultiArray({kLayers, 1, kHiddenSize}, ml::MultiArrayDataType::Float32);
    lastToken_ = kBlankId;
}

namespace {

ml::MultiArray requireOutput(const ml::FeatureProvider& output, const std::string& name) {
    auto array = multiArrayOutput(output, name);
    if (!array) throw RnntDecoderError::missingOutput(name);
    return *array;
}

// A state output must have the state's size: it is the next step's input.
ml::MultiArray requireState(const ml::FeatureProvider& output, const std::string& name, const ml::MultiArray& like) {
    ml::MultiArray state = requireOutput(output, name);
    if (state.count() != like.count() || state.dataType() != like.dataType())
        throw ASRError::processingFailed("Unexpected " + name + " output: " + state.description());
    return state;
}

ml::MultiArray targetsOf(int token) {
    ml::MultiArray targets({1, 1}, ml::MultiArrayDataType::Int32);
    targets.data<int32_t>()[0] = token;
    return targets;
}

} // namespace

RnntDecoder::Step RnntDecoder::step(const ml::MultiArray& frame) const {
    using ml::FeatureValue;
    if (fusedModel_) {
        ml::DictionaryFeatureProvider input({{"targets", FeatureValue::fromMultiArray(targetsOf(lastToken_))},
                                             {"h_in", FeatureValue::fromMultiArray(hState_)},
                                             {"c_in", FeatureValue::fromMultiArray(cState_)},
                                             {"encoder_step", FeatureValue::fromMultiArray(frame)}});
        const auto output = fusedModel_->prediction(input);
        const ml::MultiArray tokenId = requireOutput(*output, "token_id");
        ml::MultiArray h = requireState(*output, "h_out", hState_);
        ml::MultiArray c = requireState(*output, "c_out", cState_);
        return {firstInt(tokenId, "token_id"), std::move(h), std::move(c)};
    }
    ml::MultiArray length({1}, ml::MultiArrayDataType::Int32);
    length.data<int32_t>()[0] = 1;
    ml::DictionaryFeatureProvider predictionInput({{"targets", FeatureValue::fromMultiArray(targetsOf(lastToken_))},
                                                   {"target_length", FeatureValue::fromMultiArray(length)},
                                                   {"h_in", FeatureValue::fromMultiArray(hState_)},
                                                   {"c_in", FeatureValue::fromMultiArray(cState_)}});
    const auto prediction = decoderModel_->prediction(predictionInput);
    ml::MultiArray features = requireOutput(*prediction, "decoder");
    // A prediction network that returns a time axis contributes its last step only.
    if (features.shape().size() == 3 && features.shape()[2] >= 2) features = frameColumn(features, features.shape()[2] - 1);
    ml::DictionaryFeatureProvider jointInput({{"encoder_step", FeatureValue::fromMultiArray(frame)},
                                              {"decoder_step", FeatureValue::fromMultiArray(features)}});
    const auto joint = jointModel_->prediction(jointInput);
    const int token = firstInt(requireOutput(*joint, "token_id"), "token_id");
    ml::MultiArray h = requireState(*prediction, "h_out", hState_);
    ml::MultiArray c = requireState(*prediction, "c_out", cState_);
    return {token, std::move(h), std::move(c)};
}

RnntDecoder::DecodeResult RnntDecoder::decodeWithEOU(const ml::MultiArray& encoderOutput, int skipFrames,
                                                     std::optional<int> validOutLen) {
    streaming::requireFloatRank3(encoderOutput, "encoder");
    const int64_t frames = encoderOutput.shape()[2];
    const int64_t end = validOutLen ? std::min<int64_t>(frames, *validOutLen) : frames;
    DecodeResult result;
    for (int64_t t = std::max(skipFrames, 0); t < end; ++t) {
        const ml::MultiArray frame = frameColumn(encoderOutput, t);
        for (int emitted = 0; emitted < kMaxSymbolsPerStep; ++emitted) {
            Step s = step(frame);
            if (s.token == kEouId) {
                result.eouDetected = true;
                return result;
            }
            // A blank keeps the prediction network's state: the transducer rule.
            if (s.token == kBlankId) break;
            result.tokenIds.push_back(s.token);
            result.tokenFrames.push_back(static_cast<int>(t));
            lastToken_ = s.token;
            hState_ = std::move(s.h);
            cState_ = std::move(s.c);
        }
    }
    return result;
}

} // namespace brannowick

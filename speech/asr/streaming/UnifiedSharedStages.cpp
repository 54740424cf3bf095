#include "speech/asr/streaming/UnifiedSharedStages.h"

#include "speech/asr/ASRError.h"
#include "speech/asr/streaming/internal/StreamingArrays.h"

#include <cmath>

namespace brannowick {

using ml::FeatureValue;
using ml::MultiArray;
using ml::MultiArrayDataType;

UnifiedFeatureProvider::UnifiedFeatureProvider(std::vector<std::pair<std::string, MultiArray>> values) {
    for (auto& [name, array] : values) values_.emplace_back(std::move(name), FeatureValue::fromMultiArray(std::move(array)));
}

std::set<std::string> UnifiedFeatureProvider::featureNames() const {
    std::set<std::string> names;
    for (const auto& [name, value] : values_) names.insert(name);
    return names;
}

std::optional<FeatureValue> UnifiedFeatureProvider::featureValue(const std::string& name) const {
    for (const auto& [known, value] : values_)
        if (known == name) return value;
    return std::nullopt;
}

UnifiedEncoderFeatureProvider::UnifiedEncoderFeatureProvider(const MultiArray& mel, const MultiArray& melLength)
    : UnifiedFeatureProvider({{"mel", mel}, {"mel_length", melLength}}) {}

UnifiedDecoderFeatureProvider::UnifiedDecoderFeatureProvider(const MultiArray& targets, const MultiArray& targetLength,
                                                             const MultiArray& hIn, const MultiArray& cIn)
    : UnifiedFeatureProvider({{"targets", targets}, {"target_length", targetLength}, {"h_in", hIn}, {"c_in", cIn}}) {}

UnifiedJointDecisionFeatureProvider::UnifiedJointDecisionFeatureProvider(const MultiArray& encoderStep, const MultiArray& decoderStep)
    : UnifiedFeatureProvider({{"encoder_step", encoderStep}, {"decoder_step", decoderStep}}) {}

UnifiedMelExtractor::UnifiedMelExtractor(int64_t melFeatures, int64_t windowSamples)
    : mel_(16000, static_cast<int>(melFeatures), 512, 160, 400, 1, AudioMelSpectrogram::LogFloorMode::additive, false, 0.97f,
           std::ldexp(1.0f, -24)),
      nMels_(melFeatures),
      windowSamples_(windowSamples) {}

std::pair<MultiArray, MultiArray> UnifiedMelExtractor::extract(std::span<const float> samples, int64_t validSampleCount) {
    const int64_t frames = totalFrames();
    const auto flat = mel_.computeFlat(samples, 0.0f, AudioMelSpectrogram::PaddingMode::center, static_cast<int>(frames));
    const int64_t valid = std::min(frames, std::max<int64_t>(validSampleCount, 0) / 160);
    MultiArray mel({1, nMels_, frames}, MultiArrayDataType::Float32);
    float* out = mel.data<float>();
    const auto computed = static_cast<int64_t>(flat.values.size()) / std::max<int64_t>(nMels_, 1);
    const int64_t usable = std::min(valid, computed);
    for (int64_t b = 0; b < nMels_ && usable > 0; ++b) {
        auto at = [&](int64_t f) { return flat.values[static_cast<std::size_t>(f * nMels_ + b)]; };
        float mean = 0.0f;
        for (int64_t f = 0; f < usable; ++f) mean += at(f);
        mean /= static_cast<float>(usable);
        float squares = 0.0f;
        for (int64_t f = 0; f < usable; ++f) squares += (at(f) - mean) * (at(f) - mean);
        const float variance = squares / static_cast<float>(usable > 1 ? usable - 1 : 1);
        const float deviation = std::sqrt(variance) + 1e-5f;
        for (int64_t f = 0; f < usable; ++f) out[b * frames + f] = (at(f) - mean) / deviation;
    }
    MultiArray length({1}, MultiArrayDataType::Int32);
    length.data<int32_t>()[0] = static_cast<int32_t>(usable > 0 ? usable : 0);
    return {std::move(mel), std::move(length)};
}

UnifiedRnntDecoder::UnifiedRnntDecoder(std::shared_ptr<const ml::Model> decoderModel, std::shared_ptr<const ml::Model> jointDecisionModel,
                                       UnifiedConfig config)
    : decoderModel_(std::move(decoderModel)), jointDecisionModel_(std::move(jointDecisionModel)), config_(config) {
    reset();
}

MultiArray UnifiedRnntDecoder::makeZeroState() const {
    return MultiArray({config_.decoderLayers, 1, config_.decoderHidden}, MultiArrayDataType::Float32);
}

void UnifiedRnntDecoder::reset() {
    hState_ = makeZeroState();
    cState_ = makeZeroState();
    lastToken_ = static_cast<int32_t>(config_.blankIdx);
}

UnifiedRnntDecoder::Prediction UnifiedRnntDecoder::runDecoder(int32_t token, const MultiArray& h, const MultiArray& c) const {
    MultiArray targets({1, 1}, MultiArrayDataType::Int32);
    targets.data<int32_t>()[0] = token;
    MultiArray length({1}, MultiArrayDataType::Int32);
    length.data<int32_t>()[0] = 1;
    const auto out = decoderModel_->prediction(UnifiedDecoderFeatureProvider(targets, length, h, c));
    auto decoder = streaming::multiArrayOutput(*out, "decoder");
    auto nextH = streaming::multiArrayOutput(*out, "h_out");
    auto nextC = streaming::multiArrayOutput(*out, "c_out");
    if (!decoder || !nextH || !nextC) throw ASRError::processingFailed("Unified decoder failed");
    if (nextH->count() != h.count() || nextC->count() != c.count() || nextH->dataType() != h.dataType() ||
        nextC->dataType() != c.dataType())
        throw ASRError::processingFailed("Unexpected Unified decoder state: " + nextH->description());
    return {std::move(*decoder), std::move(*nextH), std::move(*nextC)};
}

std::vector<UnifiedRnntDecoder::Emission> UnifiedRnntDecoder::decode(const MultiArray& encoderOutput, int64_t firstFrame, int64_t endFrame,
                                                                     int64_t frameOffset) {
    Prediction g = runDecoder(lastToken_, hState_, cState_);
    MultiArray candidateH = hState_, candidateC = cState_;
    int32_t candidateToken = lastToken_;
    std::vector<Emission> emissions;
    if (firstFrame < endFrame) streaming::requireFloatRank3(encoderOutput, "encoder");
    for (int64_t t = std::max<int64_t>(firstFrame, 0); t < endFrame; ++t) {
        const MultiArray frame = streaming::frameColumn(encoderOutput, t);
        for (int64_t symbol = 0; symbol < config_.maxSymbolsPerFrame; ++symbol) {
            const auto joint = jointDecisionModel_->prediction(UnifiedJointDecisionFeatureProvider(frame, g.decoder));
            const auto tokenId = streaming::multiArrayOutput(*joint, "token_id");
            if (!tokenId) throw ASRError::processingFailed("Unified joint decision missing token_id");
            const int32_t token = streaming::firstInt(*tokenId, "token_id");
            if (token == static_cast<int32_t>(config_.blankIdx)) break;
            const auto prob = streaming::multiArrayOutput(*joint, "token_prob");
            emissions.push_back({token, t + frameOffset, prob && prob->count() > 0 ? static_cast<float>(prob->value(0)) : 0.0f});
            candidateH = g.h;
            candidateC = g.c;
            candidateToken = token;
            g = runDecoder(token, g.h, g.c);
        }
    }
    hState_ = std::move(candidateH);
    cState_ = std::move(candidateC);
    lastToken_ = candidateToken;
    return emissions;
}

std::optional<UnifiedStreamingWindower::Window> UnifiedStreamingWindower::nextWindow(int64_t available, bool final) {
    if (finalFlushEmitted) return std::nullopt;
    const int64_t need = config_.chunkSamples() + (consumedSamples == 0 ? config_.rightSamples() : 0);
    int64_t end = consumedSamples + need;
    if (available < end) {
        if (!final) return std::nullopt;
        if (consumedSamples < available || (consumedSamples == available && available >= 1)) end = available;
        else return std::nullopt;
    }
    const bool flush = final && end >= available;
    if (flush) finalFlushEmitted = true;
    int64_t start = std::max<int64_t>(0, end - config_.windowSamples());
    start = (start + config_.frameSamples - 1) / config_.frameSamples * config_.frameSamples;
    consumedSamples = end;
    return Window{start, end, start / config_.frameSamples, flush ? 0 : config_.rightFrames};
}

void UnifiedStreamingWindower::reset() {
    consumedSamples = 0;
    decodedFrames = 0;
    finalFlushEmitted = false;
}

std::vector<int64_t> UnifiedBatchLayout::windowStarts(int64_t totalSamples) const {
    if (totalSamples < 1) return {};
    std::vector<int64_t> starts{0};
    const int64_t step = stride();
    if (step >= totalSamples || step <= 0) return starts;
    for (int64_t s = step; s < totalSamples; s += step)
        if (s + overlapSamples() < totalSamples) starts.push_back(s);
    return starts;
}

} // namespace brannowick

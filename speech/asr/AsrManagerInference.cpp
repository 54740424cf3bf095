// The single pass of the batch recognizer (preprocessor, encoder, greedy
// decoder) and its empty-decode recovery.
#include "speech/asr/ASRError.h"
#include "speech/asr/AsrManager.h"
#include "speech/asr/MLArrayCache.h"
#include "speech/asr/TdtDecoderV3.h"
#include "speech/foundation/ASRConstants.h"
#include "speech/foundation/Cancellation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>

namespace brannowick {

using ml::FeatureProvider;
using ml::FeatureValue;
using ml::MultiArray;
using ml::MultiArrayDataType;

const AsrManager::InferenceLengthPolicy AsrManager::InferenceLengthPolicy::encoderFull{1};
const AsrManager::InferenceLengthPolicy AsrManager::InferenceLengthPolicy::preprocessorFull{2};
const AsrManager::InferenceLengthPolicy AsrManager::InferenceLengthPolicy::trimmedTail{4};

std::string AsrManager::InferenceLengthPolicy::description() const {
    std::string out;
    for (const auto& [member, name] : {std::pair{encoderFull, "encoderFull"}, std::pair{preprocessorFull, "preprocessorFull"},
                                       std::pair{trimmedTail, "trimmedTail"}})
        if (contains(member)) out += (out.empty() ? "" : "+") + std::string(name);
    return out.empty() ? "actual" : out;
}

const std::vector<AsrManager::InferenceLengthPolicy>& AsrManager::recoveryLengthPolicies() {
    using P = InferenceLengthPolicy;
    static const std::vector<P> policies{P::encoderFull, P::preprocessorFull, P::trimmedTail, P::encoderFull | P::trimmedTail,
                                         P::preprocessorFull | P::trimmedTail};
    return policies;
}

namespace {

constexpr int64_t kMinimumRecoverySamples = 32000; // 2 s
constexpr float kMinimumRecoveryRms = 0.003f;
constexpr float kMinimumRecoveryConfidence = 0.7f;

std::string joinedNames(const std::set<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

// A provider that keeps the output it was made from alive.
class OwnedProvider final : public FeatureProvider {
public:
    explicit OwnedProvider(std::unique_ptr<FeatureProvider> inner) : inner_(std::move(inner)) {}
    std::set<std::string> featureNames() const override { return inner_->featureNames(); }
    std::optional<FeatureValue> featureValue(const std::string& name) const override { return inner_->featureValue(name); }

private:
    std::unique_ptr<FeatureProvider> inner_;
};

std::optional<MultiArray> arrayFeature(const FeatureProvider& provider, const std::string& name) {
    const auto value = provider.featureValue(name);
    if (!value || value->type() != ml::FeatureType::MultiArray) return std::nullopt;
    return value->multiArrayValue();
}

bool acceptedRecovery(const TdtHypothesis& hyp) {
    if (hyp.ySequence.size() < 2 || hyp.tokenConfidences.empty()) return false;
    float sum = 0;
    for (float c : hyp.tokenConfidences) sum += c;
    return sum / static_cast<float>(hyp.tokenConfidences.size()) >= kMinimumRecoveryConfidence;
}

} // namespace

bool AsrManager::hasSpeechForRecovery(std::span<const float> buffer, int64_t validLength) {
    const int64_t m = std::min<int64_t>(static_cast<int64_t>(buffer.size()), validLength);
    if (m < kMinimumRecoverySamples) return false;
    double sum = 0;
    for (int64_t k = 0; k < m; ++k) {
        const float square = buffer[static_cast<std::size_t>(k)] * buffer[static_cast<std::size_t>(k)];
        sum += square;
    }
    return std::sqrt(sum / static_cast<double>(m)) >= static_cast<double>(kMinimumRecoveryRms);
}

ml::DictionaryFeatureProvider AsrManager::preparePreprocessorInput(std::span<const float> samples, std::optional<int> actualLength) {
    const auto n = static_cast<int64_t>(samples.size());
    MultiArray audio = MLArrayCache::shared()->getArray({1, n}, MultiArrayDataType::Float32);
    // Cache arrays of one row are contiguous; copy through the stride all the same.
    float* out = audio.data<float>();
    const int64_t stride = audio.strides()[1];
    if (stride == 1)
        std::memcpy(out, samples.data(), samples.size() * sizeof(float));
    else
        for (int64_t k = 0; k < n; ++k) out[k * stride] = samples[static_cast<std::size_t>(k)];
    MultiArray length({1}, MultiArrayDataType::Int32);
    length.data<int32_t>()[0] = actualLength.value_or(static_cast<int>(n));
    return ml::DictionaryFeatureProvider({{"audio_signal", FeatureValue::fromMultiArray(audio)},
                                          {"audio_length", FeatureValue::fromMultiArray(length)}});
}

std::shared_ptr<const FeatureProvider> AsrManager::buildEncoderInputs(const ml::Model& encoder,
                                                                     std::shared_ptr<const FeatureProvider> preprocessorOutput,
                                                                     const FeatureProvider& fallback) {
    const auto& declared = encoder.description().inputs;
    const auto available = preprocessorOutput->featureNames();
    const bool complete = std::all_of(declared.begin(), declared.end(), [&](const auto& d) { return available.count(d.name) > 0; });
    if (complete) return preprocessorOutput;
    std::map<std::string, FeatureValue> features;
    for (const auto& d : declared) {
        if (auto v = preprocessorOutput->featureValue(d.name)) {
            features.emplace(d.name, *v);
        } else if (auto f = fallback.featureValue(d.name)) {
            features.emplace(d.name, *f);
        } else {
            throw ASRError::processingFailed("Missing required encoder input: " + d.name + ". Available inputs: " + joinedNames(available) +
                                             ", fallback inputs: " + joinedNames(fallback.featureNames()));
        }
    }
    return std::make_shared<ml::DictionaryFeatureProvider>(std::move(features));
}

std::shared_ptr<const FeatureProvider> AsrManager::applyEncoderFullLength(std::shared_ptr<const FeatureProvider> inputs) {
    const auto mel = arrayFeature(*inputs, "mel");
    const auto melLength = arrayFeature(*inputs, "mel_length");
    if (!mel || !melLength || mel->shape().size() != 3) return inputs;
    MultiArray full;
    try {
        full = MultiArray(melLength->shape(), melLength->dataType());
        full.setValue(0, static_cast<double>(mel->shape()[2]));
    } catch (const std::exception&) {
        return inputs;
    }
    std::map<std::string, FeatureValue> features;
    for (const auto& name : inputs->featureNames())
        if (auto v = inputs->featureValue(name)) features.emplace(name, *v);
    features.insert_or_assign("mel_length", FeatureValue::fromMultiArray(full));
    return std::make_shared<ml::DictionaryFeatureProvider>(std::move(features));
}

AsrManager::InferenceOutcome AsrManager::executeInference(std::span<const float> audio, std::optional<int> audioLength,
                                                          std::optional<int> actualAudioFrames, InferenceLengthPolicy policy,
                                                          TdtDecoderState& state, const DecodeArguments& arguments, std::stop_token stop) {
    const auto snap = snapshot();
    return runPass(*snap, audio, audioLength, actualAudioFrames, policy, state, arguments, stop);
}

AsrManager::InferenceOutcome AsrManager::executeInferenceWithRecovery(std::span<const float> audio, std::optional<int> audioLength,
                                                                      std::optional<int> actualAudioFrames, TdtDecoderState& state,
                                                                      const DecodeArguments& arguments, std::stop_token stop) {
    const auto snap = snapshot();
    return runWithRecovery(*snap, audio, audioLength, actualAudioFrames, state, arguments, stop);
}

AsrManager::InferenceOutcome AsrManager::runWithRecovery(const Snapshot& snap, std::span<const float> audio,
                                                         std::optional<int> audioLength, std::optional<int> actualAudioFrames,
                                                         TdtDecoderState& state, const DecodeArguments& arguments,
                                                         const std::stop_token& stop) {
    const int64_t valid = audioLength.value_or(static_cast<int>(audio.size()));
    std::optional<TdtDecoderState> before;
    if (snap.models && isV3Family(snap.models->version) && hasSpeechForRecovery(audio, valid)) before = state.deepCopy();

    InferenceOutcome first = runPass(snap, audio, audioLength, actualAudioFrames, InferenceLengthPolicy{}, state, arguments, stop);
    if (!first.hypothesis.ySequence.empty() || !first.hypothesis.suppressedTokens.empty() || !before) return first;

    for (const InferenceLengthPolicy& policy : recoveryLengthPolicies()) {
        TdtDecoderState attemptState = before->deepCopy();
        InferenceOutcome attempt = runPass(snap, audio, audioLength, actualAudioFrames, policy, attemptState, arguments, stop);
        if (!acceptedRecovery(attempt.hypothesis)) continue;
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f", static_cast<double>(valid) / 16000.0);
        logger_.info(std::string("Empty decode of ") + seconds + " s of speech recovered with the " + policy.description() +
                     " length policy (#909): " + std::to_string(attempt.hypothesis.ySequence.size()) + " tokens");
        state = attemptState;
        return attempt;
    }
    return first;
}

AsrManager::InferenceOutcome AsrManager::runPass(const Snapshot& snap, std::span<const float> audio, std::optional<int> audioLength,
                                                 std::optional<int> actualAudioFrames, InferenceLengthPolicy policy,
                                                 TdtDecoderState& state, const DecodeArguments& arguments, const std::stop_token& stop) {
    using P = InferenceLengthPolicy;
    const int64_t count = static_cast<int64_t>(audio.size());
    const int64_t a = audioLength.value_or(static_cast<int>(count));
    int64_t valid = a;
    std::optional<int64_t> trimmed;
    if (policy.contains(P::trimmedTail)) {
        const int64_t frame = ASRConstants::samplesPerEncoderFrame;
        trimmed = std::max<int64_t>(a - 3200, kMinimumRecoverySamples) / frame * frame;
        valid = *trimmed;
    }

    ml::DictionaryFeatureProvider input =
        preparePreprocessorInput(audio, policy.contains(P::preprocessorFull) ? std::nullopt : std::optional<int>(static_cast<int>(valid)));
    const MultiArray audioSignal = input.featureValue("audio_signal")->multiArrayValue();
    // The buffer goes back to the cache however the pass ends.
    struct ReturnToCache {
        const MultiArray& array;
        ~ReturnToCache() { MLArrayCache::shared()->returnArray(array); }
    } returnToCache{audioSignal};

    if (trimmed && *trimmed < count) {
        // Silence the tail in this pass's own copy; the caller's buffer and
        // later attempts see it unchanged.
        float* samples = audioSignal.data<float>();
        const int64_t stride = audioSignal.strides()[1];
        for (int64_t k = *trimmed; k < std::min(a, count); ++k) samples[k * stride] = 0.0f;
    }

    if (!snap.models || !snap.models->preprocessor) throw ASRError::notInitialized();
    const AsrModels& models = *snap.models;
    throwIfCancelled(stop);
    std::shared_ptr<const FeatureProvider> features =
        std::make_shared<OwnedProvider>(models.preprocessor->prediction(input, predictionOptions_));

    if (models.encoder) {
        auto encoderInputs = buildEncoderInputs(*models.encoder, features, input);
        if (policy.contains(P::encoderFull)) encoderInputs = applyEncoderFullLength(encoderInputs);
        throwIfCancelled(stop);
        features = std::make_shared<OwnedProvider>(models.encoder->prediction(*encoderInputs, predictionOptions_));
    }

    const auto encoderOutput = arrayFeature(*features, "encoder");
    if (!encoderOutput) throw ASRError::processingFailed("Invalid encoder output");
    const auto encoderLengthArray = arrayFeature(*features, "encoder_length");
    if (!encoderLengthArray || encoderLengthArray->count() < 1) throw ASRError::processingFailed("Invalid encoder output length");
    const double rawLength = encoderLengthArray->value(0);
    if (!std::isfinite(rawLength) || std::fabs(rawLength) > 1e9) throw ASRError::processingFailed("Invalid encoder output length");
    const int encoderLength = static_cast<int>(rawLength);

    const int validFrames = trimmed                ? ASRConstants::calculateEncoderFrames(*trimmed)
                            : actualAudioFrames    ? *actualAudioFrames
                                                   : ASRConstants::calculateEncoderFrames(a);

    if (!models.decoder || !models.joint) throw ASRError::notInitialized();

    ASRConfig decoderConfig = config_;
    const AsrModelVersion version = models.version;
    if (decoderConfig.tdtConfig().blankId != blankId(version)) {
        TdtConfig tdt = decoderConfig.tdtConfig();
        tdt.blankId = blankId(version);
        decoderConfig = decoderConfig.withTdtConfig(std::move(tdt));
    }
    if (decoderConfig.encoderHiddenSize() != encoderHiddenSize(version))
        decoderConfig = decoderConfig.withEncoderHiddenSize(encoderHiddenSize(version));

    TdtDecodeArguments decode;
    decode.contextFrameAdjustment = arguments.contextFrameAdjustment;
    decode.isLastChunk = arguments.isLastChunk;
    decode.globalFrameOffset = arguments.globalFrameOffset;
    decode.punctuationTokenIds = &snap.punctuationTokenIds;
    decode.emissionStartFrame = arguments.firstEmittedFrame;
    decode.startFrameOverride = arguments.decodeStartFrame;
    decode.stop = stop;
    switch (version) {
    case AsrModelVersion::v2:
    case AsrModelVersion::tdtCtc110m:
        if (arguments.language)
            logger_.debug("Ignoring `language` hint: script filtering requires the v3 joint decoder; loaded model is " +
                          std::string(versionName(version)) + ".");
        decoderConfig = TdtDecoderV2(decoderConfig).config;
        break;
    case AsrModelVersion::tdtJa:
        if (arguments.language)
            logger_.debug("Ignoring `language` hint for tdtJa: TokenLanguageFilter currently supports Latin/Cyrillic only; Japanese "
                          "output is always kept.");
        break;
    case AsrModelVersion::v3:
    case AsrModelVersion::redux:
    case AsrModelVersion::ultra:
    case AsrModelVersion::vavevo2:
        decode.language = arguments.language;
        decode.vocabulary = &snap.vocabulary;
        break;
    }

    const TdtDecoderV3 decoder(std::move(decoderConfig), TdtModelInference{});
    TdtHypothesis hyp = decoder.decode(*encoderOutput, encoderLength, validFrames, *models.decoder, *models.joint, state, decode);
    return InferenceOutcome{std::move(hyp), encoderLength};
}

} // namespace brannowick

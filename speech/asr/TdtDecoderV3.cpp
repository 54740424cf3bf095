#include "speech/asr/TdtDecoderV3.h"

#include "speech/asr/ASRError.h"
#include "speech/foundation/ANEMemoryUtils.h"
#include "speech/foundation/Cancellation.h"
#include "speech/foundation/MLMultiArrayUtils.h"
#include "speech/foundation/TokenLanguageFilter.h"

#include <algorithm>
#include <cmath>

namespace brannowick {

using ml::MultiArray;
using ml::MultiArrayDataType;

namespace {

// The prediction network's input, answering with the state's current arrays
// (which a prediction may replace through adoptOutputs).
class PredictionInputProvider final : public ml::FeatureProvider {
public:
    PredictionInputProvider(MultiArray targets, MultiArray targetLength, const TdtDecoderState& state)
        : targets_(std::move(targets)), targetLength_(std::move(targetLength)), state_(state) {}

    std::set<std::string> featureNames() const override { return {"c_in", "h_in", "target_length", "targets"}; }
    std::optional<ml::FeatureValue> featureValue(const std::string& name) const override {
        if (name == "targets") return ml::FeatureValue::fromMultiArray(targets_);
        if (name == "target_length") return ml::FeatureValue::fromMultiArray(targetLength_);
        if (name == "h_in") return ml::FeatureValue::fromMultiArray(state_.hiddenState);
        if (name == "c_in") return ml::FeatureValue::fromMultiArray(state_.cellState);
        return std::nullopt;
    }

private:
    MultiArray targets_;
    MultiArray targetLength_;
    const TdtDecoderState& state_;
};

float clampedConfidence(float probability) {
    if (!std::isfinite(probability)) return 0;
    return std::clamp(probability, 0.0f, 1.0f);
}

// The piece of a token for script tests: its text without U+2581.
std::string pieceOf(const std::string& text) {
    static const std::string mark = "\u2581";
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        if (text.compare(at, mark.size(), mark) == 0) {
            at += mark.size();
            continue;
        }
        out.push_back(text[at++]);
    }
    return out;
}

} // namespace

const std::set<int>& TdtDecoderV3::frenchSuppressedTokenIds() {
    static const std::set<int> ids{506,  1502, 575,  1976, 2530, 1180, 3247, 1868, 1050, 7603, 1974, 5831, 1647, 3109, 924,
                                   4020, 4250, 1714, 4908, 4223, 6167, 2783, 4396, 3357, 4611, 3470, 6843, 4333, 4980, 1491,
                                   3592, 2681, 1960, 547,  2336, 750,  1842, 3285, 3629, 1103, 4384, 1535, 4421, 5726};
    return ids;
}

const std::set<int>& TdtDecoderV3::defaultPunctuationTokenIds() {
    static const std::set<int> ids{7883, 7956, 8020};
    return ids;
}

TdtDecoderV3::TdtDecoderV3(ASRConfig cfg, TdtModelInference inference) : config(std::move(cfg)), modelInference(std::move(inference)) {}

void TdtDecoderV3::applyScriptFilter(int& token, float& confidence, const std::optional<std::vector<int>>& topKIds,
                                     const std::optional<std::vector<float>>& topKLogits, std::optional<Language> language,
                                     const Vocabulary* vocabulary, int blankId) {
    if (token == blankId || !language || !vocabulary || !topKIds || !topKLogits) return;
    if (topKIds->empty() || vocabulary->empty()) return;
    const auto it = vocabulary->find(token);
    if (it == vocabulary->end()) return;
    const std::string piece = pieceOf(it->second);
    if (piece.empty()) return;
    const Script script = scriptOf(*language);
    if (!TokenLanguageFilter::containsNonScript(piece, script)) return;
    const auto chosen = TokenLanguageFilter::selectToken(*topKIds, *topKLogits, *vocabulary, script);
    if (!chosen) return;
    token = chosen->first;
    confidence = clampedConfidence(chosen->second);
}

void TdtDecoderV3::applyFrenchTokenSuppression(int& token, float& confidence, const std::vector<int>& topKIds,
                                               const std::vector<float>& topKLogits, const Vocabulary& vocabulary, int blankId) {
    const auto& suppressed = frenchSuppressedTokenIds();
    if (token == blankId || !suppressed.count(token)) return;
    const std::size_t n = std::min(topKIds.size(), topKLogits.size());
    std::optional<std::size_t> best;
    for (std::size_t k = 0; k < n; ++k) {
        const int candidate = topKIds[k];
        if (candidate == blankId || suppressed.count(candidate)) continue;
        const auto it = vocabulary.find(candidate);
        if (it == vocabulary.end()) continue; // an empty vocabulary skips every candidate
        const std::string piece = pieceOf(it->second);
        if (!piece.empty() && TokenLanguageFilter::containsNonLatin(piece)) continue;
        if (!best || topKLogits[k] > topKLogits[*best]) best = k;
    }
    if (!best) return;
    float m = -INFINITY;
    for (float logit : topKLogits) m = std::max(m, logit);
    double sum = 0;
    for (float logit : topKLogits) sum += std::exp(static_cast<double>(logit) - m);
    token = topKIds[*best];
    confidence = sum > 0 ? static_cast<float>(std::exp(static_cast<double>(topKLogits[*best]) - m) / sum) : 0.0f;
}

TdtHypothesis TdtDecoderV3::decode(const MultiArray& encoderOutput, int encoderSequenceLength, int actualAudioFrames,
                                   const ml::Model& decoderModel, const ml::Model& jointModel, TdtDecoderState& state,
                                   const TdtDecodeArguments& args) const {
    TdtHypothesis hyp;
    hyp.decState = state;
    if (encoderSequenceLength < 2) return hyp;

    const TdtConfig& tdt = config.tdtConfig();
    const int blank = tdt.blankId;
    const EncoderFrameView view(encoderOutput, encoderSequenceLength, config.encoderHiddenSize());
    hyp.lastToken = state.lastToken;

    int t;
    if (args.startFrameOverride) {
        t = *args.startFrameOverride;
    } else {
        t = args.contextFrameAdjustment;
        if (state.timeJump) {
            // A carried jump of exactly 0 with no context means the previous
            // chunk ended cleanly on its last frame: resume past the overlap.
            if (*state.timeJump == 0 && args.contextFrameAdjustment == 0)
                t = 25;
            else
                t = std::max(0, *state.timeJump + args.contextFrameAdjustment);
        }
    }
    const int E = std::min(actualAudioFrames, encoderSequenceLength);
    const int L = E - 1;
    int s = std::min(L, t);
    if (t >= E) {
        hyp.lastToken.reset();
        return hyp;
    }

    // Arrays of this call, reused by every step.
    MultiArray targets({1, 1}, MultiArrayDataType::Int32);
    MultiArray targetLength({1}, MultiArrayDataType::Int32);
    targetLength.data<int32_t>()[0] = 1;
    const int64_t H = config.encoderHiddenSize();
    MultiArray encoderStep = ANEMemoryUtils::createAlignedArray({1, H, 1}, MultiArrayDataType::Float32, true);
    MultiArray decoderStep = ANEMemoryUtils::createAlignedArray({1, TdtDecoderState::kHiddenSize, 1}, MultiArrayDataType::Float32, true);
    const ReusableJointInputProvider jointInput(encoderStep, decoderStep);
    float* encoderStepPointer = encoderStep.data<float>();
    const int64_t encoderStepStride = encoderStep.strides()[1];
    const MultiArray tokenIdBacking({1, 1, 1}, MultiArrayDataType::Int32);
    const MultiArray probabilityBacking({1, 1, 1}, MultiArrayDataType::Float32);
    const MultiArray durationBacking({1, 1, 1}, MultiArrayDataType::Int32);
    ml::PredictionOptions jointOptions = modelInference.predictionOptions;
    ml::PredictionOptions decoderOptions = modelInference.predictionOptions;
    const PredictionInputProvider predictionInput(targets, targetLength, state);
    int32_t* targetsPointer = targets.data<int32_t>();

    const std::size_t capacity = static_cast<std::size_t>(std::max(0, tdt.maxTokensPerChunk) + std::max(0, tdt.maxSymbolsPerStep));
    hyp.ySequence.reserve(capacity);
    hyp.timestamps.reserve(capacity);
    hyp.tokenDurations.reserve(capacity);
    hyp.tokenConfidences.reserve(capacity);

    std::optional<MultiArray> currentOutput = state.predictorOutput;
    std::optional<int> label = state.lastToken;

    auto runPredictionNetwork = [&](int token) {
        targetsPointer[0] = token;
        decoderOptions.outputBackings["h_out"] = state.hiddenState;
        decoderOptions.outputBackings["c_out"] = state.cellState;
        const auto result = decoderModel.prediction(predictionInput, decoderOptions);
        state.adoptOutputs(*result);
        currentOutput = requireMultiArray(*result, "decoder", "Invalid decoder output");
        state.predictorOutput = currentOutput;
    };

    if (!state.lastToken && !state.predictorOutput) {
        MLMultiArrayUtils::fill(state.hiddenState, 0);
        MLMultiArrayUtils::fill(state.cellState, 0);
        runPredictionNetwork(blank);
    }

    const bool topK = args.language.has_value();
    const bool french = args.language == Language::french;
    auto joint = [&](int64_t frame) {
        return TdtModelInference::runJointDecision(view, frame, jointModel, encoderStepPointer, encoderStepStride, jointInput,
                                                   tokenIdBacking, probabilityBacking, durationBacking, topK, jointOptions);
    };
    auto durationOf = [&](int bin) {
        if (bin < 0 || bin >= static_cast<int>(tdt.durationBins.size()))
            throw ASRError::processingFailed("Duration bin index out of range: " + std::to_string(bin));
        return tdt.durationBins[static_cast<std::size_t>(bin)];
    };
    // Script filter and French suppression on a main-loop decision.
    auto filter = [&](JointDecision& decision, float& confidence) {
        if (decision.token != blank && args.language)
            applyScriptFilter(decision.token, confidence, decision.topKIds, decision.topKLogits, args.language, args.vocabulary, blank);
        if (french && decision.topKIds && decision.topKLogits && args.vocabulary)
            applyFrenchTokenSuppression(decision.token, confidence, *decision.topKIds, *decision.topKLogits, *args.vocabulary, blank);
    };
    // Steps 2 to 4 of recording a token found at global frame g.
    auto record = [&](int token, int g, float confidence, int duration) {
        if (!args.emissionStartFrame || g >= *args.emissionStartFrame) {
            hyp.ySequence.push_back(token);
            hyp.score += confidence;
            hyp.timestamps.push_back(g);
            hyp.tokenConfidences.push_back(confidence);
            hyp.tokenDurations.push_back(duration);
        } else {
            hyp.suppressedTokens.push_back(token);
            hyp.suppressedTimestamps.push_back(g);
        }
        hyp.lastToken = token;
        label = token;
        runPredictionNetwork(token);
    };

    int recorded = 0;
    int lastEmissionFrame = -1;
    int symbolsAtFrame = 0;
    while (t < E) {
        throwIfCancelled(args.stop);
        if (!currentOutput) runPredictionNetwork(label.value_or(blank));
        TdtModelInference::prepareDecoderStep(*currentOutput, decoderStep);

        JointDecision decision = joint(s);
        float confidence = clampedConfidence(decision.probability);
        filter(decision, confidence);
        int d = durationOf(decision.durationBin);
        if (decision.token != blank && d == 0 && t == lastEmissionFrame && symbolsAtFrame > 0) d = 1;
        int skip = decision.token == blank ? std::max(1, d) : d;
        int n = t + skip;
        s = std::min(L, n);
        bool active = n < E;

        int c = t;
        while (decision.token == blank && active) {
            c = n;
            throwIfCancelled(args.stop);
            decision = joint(s);
            confidence = clampedConfidence(decision.probability);
            filter(decision, confidence);
            d = durationOf(decision.durationBin);
            skip = decision.token == blank ? std::max(1, d) : d;
            n = c + skip;
            s = std::min(L, n);
            active = n < E;
        }
        if (!active || decision.token == blank) {
            t = n;
            break;
        }

        if (++recorded > tdt.maxTokensPerChunk) {
            t = n;
            break;
        }
        record(decision.token, c + args.globalFrameOffset, confidence, skip);

        bool forceAdvance = false;
        if (c == lastEmissionFrame) {
            ++symbolsAtFrame;
            forceAdvance = symbolsAtFrame >= tdt.maxSymbolsPerStep;
        } else if (tdt.maxSymbolsPerStep > 1) {
            symbolsAtFrame = 1;
            lastEmissionFrame = c;
        } else {
            forceAdvance = true;
        }
        if (forceAdvance) {
            n = std::min(L, n + 1);
            s = n;
            symbolsAtFrame = 0;
            lastEmissionFrame = -1;
        }
        t = n;
    }

    if (args.isLastChunk) {
        if (tdt.maxSymbolsPerStep >= 1) {
            int f = t;
            int blanks = 0;
            const int64_t N = view.count;
            for (int k = 0; k < tdt.maxSymbolsPerStep && blanks < tdt.consecutiveBlankLimit; ++k) {
                throwIfCancelled(args.stop);
                if (!currentOutput) runPredictionNetwork(label.value_or(blank));
                const int64_t picks[3] = {std::min<int64_t>(N - 1, f), std::min<int64_t>(N - 1, L),
                                          std::min<int64_t>(N - 1, std::max(0, E - 2))};
                TdtModelInference::prepareDecoderStep(*currentOutput, decoderStep);
                const JointDecision decision = joint(picks[k % 3]);
                const float confidence = clampedConfidence(decision.probability);
                const int d = durationOf(decision.durationBin);
                if (decision.token == blank) {
                    ++blanks;
                } else {
                    record(decision.token, std::min(L, f) + args.globalFrameOffset, confidence, d);
                    blanks = 0;
                }
                f = std::min(E, f + std::max(1, d));
            }
        }
        state.predictorOutput.reset();
    }

    state.lastToken = label;
    const auto& punctuation = args.punctuationTokenIds ? *args.punctuationTokenIds : defaultPunctuationTokenIds();
    if (state.lastToken && punctuation.count(*state.lastToken)) state.predictorOutput.reset();
    state.timeJump = args.isLastChunk ? std::nullopt : std::optional<int>(t - E);
    return hyp;
}

} // namespace brannowick

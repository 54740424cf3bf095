#include "speech/tts/chatterbox/ChatterboxNanoSynthesizer.h"

#include "speech/tts/chatterbox/ChatterboxError.h"
#include "speech/tts/chatterbox/ChatterboxPipeline.h"
#include "speech/tts/chatterbox/ChatterboxSynthesizer.h"

#include <chrono>

namespace brannowick {

namespace {
using Clock = std::chrono::steady_clock;

void copyRow(float* out, std::span<const float> row, int64_t width) {
    std::copy_n(row.begin(), std::min<std::size_t>(row.size(), static_cast<std::size_t>(width)), out);
}
} // namespace

ChatterboxNanoSynthesizer::Output ChatterboxNanoSynthesizer::synthesize(const std::string& text, uint64_t seed, const Settings& settings,
                                                                        std::stop_token stop) const {
    namespace C = ChatterboxNanoConstants;
    if (!models_.prefill || !models_.decode || !models_.flow || !models_.vocoder || !models_.tokenizer || !models_.tables || !models_.voice)
        throw ChatterboxError::processingFailed("models unavailable");
    const auto& tables = *models_.tables;
    const auto& voice = *models_.voice;

    const auto ids = models_.tokenizer->encode(ChatterboxNanoTokenizer::prepareText(text));
    const auto n = static_cast<int64_t>(ids.size());
    const int64_t c = voice.condEmb.rows;
    const int64_t L = c + n + 1;
    if (L > C::prefillLength) throw ChatterboxError::textTooLong(n, C::prefillLength - 1 - c);

    const int64_t H = C::hiddenSize;
    auto embeds = ChatterboxPipeline::zeros({1, C::prefillLength, H});
    float* row = embeds.data<float>();
    for (int64_t r = 0; r < c; ++r, row += H) copyRow(row, voice.condEmb.row(r), H);
    for (int64_t id : ids) {
        copyRow(row, ChatterboxPipeline::embeddingRow(tables.textEmb, id, "text token"), H);
        row += H;
    }
    copyRow(row, ChatterboxPipeline::embeddingRow(tables.speechEmb, C::startSpeechToken, "speech token"), H);
    auto inputLen = ChatterboxPipeline::zeros({1}, ml::MultiArrayDataType::Int32);
    inputLen.data<int32_t>()[0] = static_cast<int32_t>(L);

    Output out;
    throwIfStopRequested(stop);
    const auto prefillStart = Clock::now();
    auto prefill = models_.prefill->prediction(ml::DictionaryFeatureProvider(
        {{"inputs_embeds", ml::FeatureValue::fromMultiArray(embeds)}, {"input_len", ml::FeatureValue::fromMultiArray(inputLen)}}));
    const auto logitsOut = ChatterboxPipeline::output(*prefill, "logits", "prefill outputs missing");
    const auto kvK = ChatterboxPipeline::output(*prefill, "kv_k", "prefill outputs missing");
    const auto kvV = ChatterboxPipeline::output(*prefill, "kv_v", "prefill outputs missing");
    out.prefillSeconds = ChatterboxPipeline::secondsSince(prefillStart);

    auto state = models_.decode->makeState();
    ChatterboxPipeline::loadDecodeState(*state, kvK, kvV, C::layerCount, C::headCount * C::cacheLength * C::headDim);
    prefill.reset();
    const auto decodeStart = Clock::now();

    std::vector<float> logits = ChatterboxPipeline::readFloats(logitsOut);
    auto stepEmbeds = ChatterboxPipeline::zeros({1, 1, H});
    auto curLen = ChatterboxPipeline::zeros({1}, ml::MultiArrayDataType::Int32);
    const int64_t maxSteps = std::min(C::cacheLength - 1 - L, C::maxNewTokens);
    const int64_t budget = maxGeneratedTokens(models_.capacity, static_cast<int64_t>(voice.promptTokens.size()));

    SplitMix64 rng{seed};
    std::vector<int64_t> sampled;
    std::vector<int32_t> codes;
    const std::vector<int64_t> start{C::startSpeechToken};
    for (int64_t k = 0;; ++k) {
        throwIfStopRequested(stop);
        const int64_t token = sampleToken(logits, sampled.empty() ? std::span<const int64_t>(start) : std::span<const int64_t>(sampled),
                                          settings.topK, rng, settings.temperature, settings.topP, settings.repetitionPenalty);
        sampled.push_back(token);
        if (token == C::stopSpeechToken) {
            out.decodeSteps = k + 1;
            break;
        }
        if (token < C::speechCodeCount) codes.push_back(static_cast<int32_t>(token));
        if (static_cast<int64_t>(codes.size()) > budget)
            throw ChatterboxError::generationTooLong(static_cast<int64_t>(codes.size()), budget);
        copyRow(stepEmbeds.data<float>(), ChatterboxPipeline::embeddingRow(tables.speechEmb, token, "speech token"), H);
        curLen.data<int32_t>()[0] = static_cast<int32_t>(L + k);
        auto decoded = models_.decode->prediction(
            ml::DictionaryFeatureProvider({{"inputs_embeds", ml::FeatureValue::fromMultiArray(stepEmbeds)},
                                           {"cur_len", ml::FeatureValue::fromMultiArray(curLen)}}),
            *state);
        logits = ChatterboxPipeline::readFloats(ChatterboxPipeline::output(*decoded, "logits", "decode outputs missing"));
        if (k + 1 == maxSteps) {
            out.decodeSteps = maxSteps;
            break;
        }
    }
    out.decodeSeconds = ChatterboxPipeline::secondsSince(decodeStart);
    state.reset();
    if (codes.empty()) throw ChatterboxError::processingFailed("no speech tokens generated");
    for (int64_t s = 0; s < C::silenceTokenCount; ++s) codes.push_back(static_cast<int32_t>(C::silenceToken));
    out.tokenCount = static_cast<int64_t>(codes.size());

    throwIfStopRequested(stop);
    auto stages = ChatterboxPipeline::runFlowAndVocoder(*models_.flow, *models_.vocoder, voice, codes, flowTokens(models_.capacity),
                                                       vocoderFrames(models_.capacity), rng);
    out.samples = std::move(stages.samples);
    out.flowSeconds = stages.flowSeconds;
    out.vocoderSeconds = stages.vocoderSeconds;
    return out;
}

} // namespace brannowick

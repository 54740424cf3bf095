#include "speech/tts/chatterbox/ChatterboxSynthesizer.h"

#include "speech/tts/chatterbox/ChatterboxAlignmentAnalyzer.h"
#include "speech/tts/chatterbox/ChatterboxError.h"
#include "speech/tts/internal/TtsUnicode.h"

#include <chrono>

namespace brannowick {

namespace {

using Clock = std::chrono::steady_clock;

// The mean over the three heads of `rows` rows of `keys` values each, from an
// attention output laid out head-major (head h, row r, key k at h·rows·stride + r·stride + k).
std::vector<std::vector<float>> headMeans(const std::vector<float>& attention, int64_t rows, int64_t stride, int64_t keys) {
    if (static_cast<int64_t>(attention.size()) < 3 * rows * stride || keys > stride)
        throw ChatterboxError::processingFailed("align_attn holds " + std::to_string(attention.size()) + " values, " +
                                                std::to_string(3 * rows * stride) + " needed");
    std::vector<std::vector<float>> out(static_cast<std::size_t>(rows), std::vector<float>(static_cast<std::size_t>(keys)));
    for (int64_t r = 0; r < rows; ++r)
        for (int64_t k = 0; k < keys; ++k) {
            float sum = 0.0f;
            for (int64_t h = 0; h < 3; ++h) sum += attention[static_cast<std::size_t>(h * rows * stride + r * stride + k)];
            out[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)] = sum / 3.0f;
        }
    return out;
}


} // namespace

ChatterboxSynthesizer::Output ChatterboxSynthesizer::synthesize(const std::string& text, const std::string& languageCode, uint64_t seed,
                                                                const Settings& settings, std::stop_token stop) const {
    namespace C = ChatterboxConstants;
    const std::string language = tts::lowercased(languageCode);
    if (!C::supportedLanguages().count(language)) throw ChatterboxError::unsupportedLanguage(language);
    if (!models_.prefill || !models_.decode || !models_.flow || !models_.vocoder || !models_.tokenizer || !models_.tables || !models_.voice)
        throw ChatterboxError::processingFailed("models unavailable");
    const auto& tables = *models_.tables;
    const auto& voice = *models_.voice;

    std::vector<int64_t> textTokens{C::startTextToken};
    for (int64_t id : models_.tokenizer->encode(ChatterboxTokenizer::prepareText(text), language)) textTokens.push_back(id);
    textTokens.push_back(C::stopTextToken);
    const auto n = static_cast<int64_t>(textTokens.size());
    const int64_t conditioning = voice.condEmb.rows;
    const int64_t L = conditioning + n + 2;
    if (L > C::prefillLength) throw ChatterboxError::textTooLong(n, C::prefillLength - 2 - conditioning);

    const int64_t H = C::hiddenSize;
    auto addRows = [H](float* out, std::span<const float> a, std::span<const float> b) {
        const auto width = static_cast<int64_t>(std::min({a.size(), b.size(), static_cast<std::size_t>(H)}));
        for (int64_t k = 0; k < width; ++k) out[k] = a[static_cast<std::size_t>(k)] + b[static_cast<std::size_t>(k)];
    };
    auto embeds = ChatterboxPipeline::zeros({2, C::prefillLength, H});
    {
        float* base = embeds.data<float>();
        for (int64_t batch = 0; batch < 2; ++batch) {
            float* row = base + batch * C::prefillLength * H;
            for (int64_t c = 0; c < conditioning; ++c, row += H) {
                const auto cond = voice.condEmb.row(c);
                std::copy_n(cond.begin(), std::min<std::size_t>(cond.size(), static_cast<std::size_t>(H)), row);
            }
            for (int64_t j = 0; j < n; ++j, row += H) {
                const auto position = ChatterboxPipeline::embeddingRow(tables.textPos, j, "text position");
                if (batch == 0) addRows(row, ChatterboxPipeline::embeddingRow(tables.textEmb, textTokens[static_cast<std::size_t>(j)], "text token"), position);
                else std::copy_n(position.begin(), std::min<std::size_t>(position.size(), static_cast<std::size_t>(H)), row);
            }
            for (int k = 0; k < 2; ++k, row += H)
                addRows(row, ChatterboxPipeline::embeddingRow(tables.speechEmb, C::startSpeechToken, "speech token"), ChatterboxPipeline::embeddingRow(tables.speechPos, 0, "speech position"));
        }
    }
    auto inputLen = ChatterboxPipeline::zeros({1}, ml::MultiArrayDataType::Int32);
    inputLen.data<int32_t>()[0] = static_cast<int32_t>(L);

    Output out;
    throwIfStopRequested(stop);
    const auto prefillStart = Clock::now();
    auto prefill = models_.prefill->prediction(ml::DictionaryFeatureProvider(
        {{"inputs_embeds", ml::FeatureValue::fromMultiArray(embeds)}, {"input_len", ml::FeatureValue::fromMultiArray(inputLen)}}));
    out.prefillSeconds = ChatterboxPipeline::secondsSince(prefillStart);
    const auto logitsOut = ChatterboxPipeline::output(*prefill, "logits", "prefill outputs missing");
    const auto alignOut = ChatterboxPipeline::output(*prefill, "align_attn", "prefill outputs missing");
    const auto kvK = ChatterboxPipeline::output(*prefill, "kv_k", "prefill outputs missing");
    const auto kvV = ChatterboxPipeline::output(*prefill, "kv_v", "prefill outputs missing");

    auto state = models_.decode->makeState();
    ChatterboxPipeline::loadDecodeState(*state, kvK, kvV, C::layerCount, 2 * C::headCount * C::cacheLength * C::headDim);
    prefill.reset();
    const auto decodeStart = Clock::now();

    ChatterboxAlignmentAnalyzer analyzer(conditioning, conditioning + n, C::stopSpeechToken);
    const int64_t maxSteps = std::min(C::cacheLength - 1 - L, C::maxNewTokens);
    const int64_t V = C::speechVocabSize;

    std::vector<float> logits(static_cast<std::size_t>(2 * V));
    ChatterboxPipeline::readFloats(logitsOut, 0, logits);
    std::vector<std::vector<float>> rows = headMeans(ChatterboxPipeline::readFloats(alignOut), 2, C::cacheLength, L);

    SplitMix64 rng{seed};
    std::vector<int64_t> sampled{C::startSpeechToken};
    std::vector<int32_t> speech;
    auto stepEmbeds = ChatterboxPipeline::zeros({2, 1, H});
    auto curLen = ChatterboxPipeline::zeros({1}, ml::MultiArrayDataType::Int32);
    std::vector<float> guided(static_cast<std::size_t>(V));
    int64_t steps = 0;
    while (true) {
        throwIfStopRequested(stop);
        for (int64_t i = 0; i < V; ++i) {
            const float cond = logits[static_cast<std::size_t>(i)], uncond = logits[static_cast<std::size_t>(V + i)];
            guided[static_cast<std::size_t>(i)] = cond + settings.cfgWeight * (cond - uncond);
        }
        analyzer.step(guided, rows, sampled.back());
        const int64_t token = sampleToken(guided, sampled, rng, settings.temperature, settings.repetitionPenalty, settings.minP, settings.topP);
        sampled.push_back(token);
        ++steps;
        if (token == C::stopSpeechToken) break;
        if (token < C::speechCodeCount) speech.push_back(static_cast<int32_t>(token));

        const int64_t s = steps - 1;
        float* embed = stepEmbeds.data<float>();
        for (int64_t batch = 0; batch < 2; ++batch) addRows(embed + batch * H, ChatterboxPipeline::embeddingRow(tables.speechEmb, token, "speech token"),
                                                          ChatterboxPipeline::embeddingRow(tables.speechPos, s + 1, "speech position"));
        curLen.data<int32_t>()[0] = static_cast<int32_t>(L + s);
        auto decoded = models_.decode->prediction(
            ml::DictionaryFeatureProvider({{"inputs_embeds", ml::FeatureValue::fromMultiArray(stepEmbeds)},
                                           {"cur_len", ml::FeatureValue::fromMultiArray(curLen)}}),
            *state);
        const auto stepLogits = ChatterboxPipeline::output(*decoded, "logits", "decode outputs missing");
        const auto stepAlign = ChatterboxPipeline::output(*decoded, "align_attn", "decode outputs missing");
        if (steps == maxSteps) break;
        ChatterboxPipeline::readFloats(stepLogits, 0, logits);
        rows = headMeans(ChatterboxPipeline::readFloats(stepAlign), 1, C::cacheLength, L + s + 1);
    }
    out.decodeSeconds = ChatterboxPipeline::secondsSince(decodeStart);
    out.decodeSteps = steps;
    state.reset();

    if (speech.empty()) throw ChatterboxError::processingFailed("no speech tokens generated");
    const auto prompt = static_cast<int64_t>(voice.promptTokens.size());
    if (prompt + static_cast<int64_t>(speech.size()) > C::flowTokens)
        throw ChatterboxError::generationTooLong(static_cast<int64_t>(speech.size()), C::flowTokens - prompt);
    out.tokenCount = static_cast<int64_t>(speech.size());
    throwIfStopRequested(stop);
    auto stages = ChatterboxPipeline::runFlowAndVocoder(*models_.flow, *models_.vocoder, voice, speech, C::flowTokens,
                                                       C::vocoderFrames, rng);
    out.samples = std::move(stages.samples);
    out.flowSeconds = stages.flowSeconds;
    out.vocoderSeconds = stages.vocoderSeconds;
    return out;
}

} // namespace brannowick
